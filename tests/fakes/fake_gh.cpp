// A stand-in for GitHub's command-line tool. It keeps its state in the folder named by
// FOLDWRIGHT_FAKE_GH_STATE and appends every call to <state>/calls.jsonl as one JSON line
// {"args": [...], "stdin": "..."}, so tests can assert exact command lines.
//
// State files:
//   token      the signed-in token (absent or blank = signed out)
//
// Answers:
//   auth git-credential get   the token as git's credential answer

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path stateFolder() {
    const char *s = std::getenv("FOLDWRIGHT_FAKE_GH_STATE");
    if (s && *s) return s;
    const char *home = std::getenv("HOME");
    return fs::path(home ? home : "/tmp") / ".fake-gh";
}

std::string readAll(std::istream &in) { return {std::istreambuf_iterator<char>(in), {}}; }

std::string readState(const std::string &name) {
    std::ifstream in(stateFolder() / name, std::ios::binary);
    return in ? readAll(in) : std::string();
}

std::string trim(std::string s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool readsInput(const std::vector<std::string> &args) {
    return args.size() >= 2 && args[0] == "auth" && args[1] == "git-credential";
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string input;
    if (readsInput(args)) input = readAll(std::cin);

    fs::create_directories(stateFolder());
    {
        std::ofstream log(stateFolder() / "calls.jsonl", std::ios::app);
        log << nlohmann::json{{"args", args}, {"stdin", input}}.dump() << "\n";
    }

    if (readsInput(args)) {
        const std::string token = trim(readState("token"));
        if (args.size() >= 3 && args[2] == "get") {
            if (token.empty()) return 1;
            std::cout << "protocol=https\nhost=github.com\nusername=x-access-token\npassword=" << token << "\n";
        }
        return 0;
    }

    std::cerr << "fake gh: unknown command\n";
    return 1;
}
