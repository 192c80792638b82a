#pragma once
// A scratch folder per test, audio files through libsndfile, and the tool run as a child process.

#include <gtest/gtest.h>

#include <sndfile.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace rendertest {

namespace fs = std::filesystem;

// Interleaved frames with libsndfile's container and encoding bits.
struct Audio {
    int sampleRate = 0;
    int channels = 0;
    int format = 0;
    std::vector<double> samples;

    std::size_t frames() const { return channels ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

inline Audio readAudio(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return {};
    }
    Audio audio{info.samplerate, info.channels, info.format, std::vector<double>(info.frames * info.channels)};
    EXPECT_EQ(sf_readf_double(file, audio.samples.data(), info.frames), info.frames);
    sf_close(file);
    return audio;
}

inline void writeAudio(const std::string& path, const Audio& audio) {
    SF_INFO info{};
    info.samplerate = audio.sampleRate;
    info.channels = audio.channels;
    info.format = audio.format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_double(file, audio.samples.data(), static_cast<sf_count_t>(audio.frames())),
              static_cast<sf_count_t>(audio.frames()));
    sf_close(file);
}

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// How a run of the tool ended, with what it printed.
struct Outcome {
    int status = 0; // as waitpid reports it
    std::string out;
    std::string err;

    int exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string base = (fs::temp_directory_path() / "varntesk-render-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(base.data()), nullptr);
        root = base;
        fs::create_directory(root / "work");
        fs::create_directory(root / "logs");
    }
    void TearDown() override { fs::remove_all(root); }

    // A path in the work folder, where the tool reads and writes.
    std::string path(const std::string& name) const { return (root / "work" / name).string(); }

    // Everything in the work folder, hidden files included.
    std::set<std::string> workFiles() const {
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(root / "work"))
            names.insert(fs::relative(entry.path(), root / "work").string());
        return names;
    }

    // How the tool is started: its arguments, which executable, what it reads on standard input, extra
    // environment variables, and the signals it inherits as ignored (as under nohup).
    struct Launch {
        explicit Launch(std::vector<std::string> args, std::string tool = VARNTESK_RENDER_TOOL)
            : args(std::move(args)), tool(std::move(tool)) {}
        std::vector<std::string> args;
        std::string tool;
        std::string stdinPath = "/dev/null";
        std::string stdoutPath;               // empty: the log file
        bool appendToStdout = false;          // opened as `>>` opens it, not emptied
        std::vector<std::string> environment; // NAME=VALUE
        std::vector<int> ignoredSignals;
        uid_t user = 0; // 0: this process's user; else run as that user and its same-numbered group (needs root)
    };

    std::string outLog() const { return (root / "logs" / "out").string(); }

    // Starts the tool with its standard output and error going to log files; returns the child's process ID.
    pid_t start(const Launch& launch) const {
        const std::string err = (root / "logs" / "err").string();
        std::vector<char*> argv{const_cast<char*>(launch.tool.c_str())};
        for (const std::string& arg : launch.args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const std::string out = launch.stdoutPath.empty() ? outLog() : launch.stdoutPath;
        const pid_t pid = fork();
        if (pid == 0) {
            const int inFd = open(launch.stdinPath.c_str(), O_RDONLY);
            const int outFd =
                open(out.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (launch.appendToStdout ? O_APPEND : O_TRUNC), 0644);
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(inFd, STDIN_FILENO);
            dup2(outFd, STDOUT_FILENO);
            dup2(errFd, STDERR_FILENO);
            for (const std::string& variable : launch.environment)
                putenv(const_cast<char*>(variable.c_str()));
            for (int signal : launch.ignoredSignals)
                std::signal(signal, SIG_IGN);
            if (launch.user != 0 &&
                (setgroups(0, nullptr) != 0 || setgid(launch.user) != 0 || setuid(launch.user) != 0))
                _exit(126);
            const rlimit noCore{0, 0}; // a signal that dumps core leaves no core file in the build tree
            setrlimit(RLIMIT_CORE, &noCore);
            execv(launch.tool.c_str(), argv.data());
            _exit(127);
        }
        return pid;
    }
    pid_t start(const std::vector<std::string>& args) const { return start(Launch(args)); }

    Outcome finish(pid_t pid) const {
        Outcome outcome;
        waitpid(pid, &outcome.status, 0);
        outcome.out = readText(outLog());
        outcome.err = readText((root / "logs" / "err").string());
        return outcome;
    }

    Outcome run(const Launch& launch) const { return finish(start(launch)); }
    Outcome run(const std::vector<std::string>& args) const { return finish(start(args)); }

    // Runs the tool with `bytes` arriving on its standard input through a pipe.
    Outcome runFed(Launch launch, const std::string& bytes) const {
        const std::string pipe = (root / "logs" / "stdin").string();
        fs::remove(pipe);
        if (mkfifo(pipe.c_str(), 0600) != 0)
            ADD_FAILURE() << pipe << ": " << std::strerror(errno);
        launch.stdinPath = pipe;
        const pid_t pid = start(launch);
        // A tool that stops reading early fails the write, not this process; later tools inherit the default.
        const auto previous = std::signal(SIGPIPE, SIG_IGN);
        std::ofstream(pipe, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::signal(SIGPIPE, previous);
        return finish(pid);
    }

    fs::path root;
};

} // namespace rendertest
