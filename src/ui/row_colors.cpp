/*
 * Picks a row's colour. A single state maps directly through its variant. A group is judged in
 * order: busy, then a problem, then no local parts, then what its parts that need something all
 * ask for.
 */
#include "ui/row_colors.h"

#include <algorithm>

NamedColor color(const RepoState &state) {
    // std::visit needs an overload for every RepoState alternative, so a new alternative without
    // one here fails to compile.
    struct Visitor {
        NamedColor operator()(const RepoState::Behind &) const { return NamedColor::blue; }
        NamedColor operator()(const RepoState::Unsaved &) const { return NamedColor::orange; }
        NamedColor operator()(const RepoState::Both &) const { return NamedColor::purple; }
        NamedColor operator()(const RepoState::NoUpstream &) const { return NamedColor::orange; }
        NamedColor operator()(const RepoState::Attention &) const { return NamedColor::red; }
        NamedColor operator()(const RepoState::Working &) const { return NamedColor::dimmed; }
        NamedColor operator()(const RepoState::Failed &) const { return NamedColor::red; }
        NamedColor operator()(const RepoState::Checking &) const { return NamedColor::dimmed; }
        NamedColor operator()(const RepoState::NotOnMac &) const { return NamedColor::dimmed; }
        NamedColor operator()(const RepoState::UpToDate &) const { return NamedColor::green; }
    };
    return std::visit(Visitor{}, state.value);
}

NamedColor color(const ProjectGroup &group) {
    // Busy is tested before problem, so a busy group with a problem shows dimmed.
    if (group.busy()) return NamedColor::dimmed;
    if (group.problem()) return NamedColor::red;
    if (group.local().empty()) return NamedColor::dimmed;
    const std::vector<Project> needing = group.needing();
    if (needing.empty()) return NamedColor::green;
    // Needing parts all Behind give blue. All Unsaved or NoUpstream, in any mix, give orange. A
    // mix such as Behind with Unsaved gives purple.
    const auto all = [&](auto keep) { return std::all_of(needing.begin(), needing.end(), keep); };
    if (all([](const Project &p) { return p.state.is<RepoState::Behind>(); })) return NamedColor::blue;
    if (all([](const Project &p) { return p.state.is<RepoState::Unsaved>() || p.state.is<RepoState::NoUpstream>(); }))
        return NamedColor::orange;
    return NamedColor::purple;
}
