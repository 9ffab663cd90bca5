// A test fixture that runs the built vsthost as a separate process in a fresh folder per
// test, and reads what it wrote (standard output and error, WAV and chunk files).
#pragma once

#include "wav.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct RunResult {
    int exitCode = -1; // -1 when vsthost did not exit normally (a crash)
    std::string out;
    std::string err;
};

inline std::string readText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class HostRunner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::path(VSTHOST_RUNS_DIR) / info->test_suite_name() / info->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Runs vsthost with the arguments, after environment assignments such as "A=b".
    RunResult run(const std::string& args, const std::string& env = "") const
    {
        const std::string cmd =
            env + " '" VSTHOST_PATH "' " + args + " >'" + path("stdout") + "' 2>'" + path("stderr") + "'";
        const int status = std::system(cmd.c_str());
        RunResult r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = readText(path("stdout"));
        r.err = readText(path("stderr"));
        return r;
    }

    // Runs and expects success.
    RunResult ok(const std::string& args, const std::string& env = "") const
    {
        RunResult r = run(args, env);
        EXPECT_EQ(r.exitCode, 0) << args << "\n" << r.err;
        return r;
    }

    void writeText(const std::string& name, const std::string& text) const
    {
        std::ofstream(path(name), std::ios::binary) << text;
    }

    void writeAudio(const std::string& name, const vsthost::Audio& audio,
                    vsthost::SampleFormat format = vsthost::SampleFormat::Float32) const
    {
        std::string error;
        EXPECT_TRUE(vsthost::writeWav(path(name), audio, format, error)) << error;
    }

    vsthost::Audio readAudio(const std::string& name) const
    {
        vsthost::Audio a;
        std::string error;
        EXPECT_TRUE(vsthost::readWav(path(name), a, error)) << error;
        return a;
    }

private:
    std::filesystem::path dir_;
};
