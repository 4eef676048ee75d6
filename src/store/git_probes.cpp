/*
 * Supplies the real git behind `GitProbes`: each call is handed on unchanged to `Git::status` or
 * `Tools::checkGit`.
 */
#include "store/git_probes.h"

#include "tools/git.h"
#include "tools/tools.h"

namespace {

class SystemProbes final : public GitProbes {
public:
    QCoro::Task<LocalStatus> status(std::filesystem::path folder, bool fetch,
                                    std::optional<QString> githubDefault) override {
        return Git::status(std::move(folder), fetch, std::move(githubDefault));
    }
    QCoro::Task<Tools::GitCheck> checkGit() override { return Tools::checkGit(); }
};

} // namespace

GitProbes &GitProbes::system() {
    // Made on the first call, then shared by every caller.
    static SystemProbes probes;
    return probes;
}
