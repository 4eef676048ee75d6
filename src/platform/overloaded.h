#pragma once

// Overloaded: one visitor made of several lambdas, for std::visit over a variant whose cases need
// different arguments.
//
//     std::visit(Overloaded{[](const Project &p) { ... }, [](const ClaudeSettingsRow &r) { ... }}, shown);

template <class... Fs> struct Overloaded : Fs... { using Fs::operator()...; };
template <class... Fs> Overloaded(Fs...) -> Overloaded<Fs...>;
