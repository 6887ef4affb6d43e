// Helpers of the solving tests: a scratch working directory (the regression log is written into the working
// directory), collections written from text, and the services a solve needs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "problems/problem_file.h"
#include "problems/problem_services.h"
#include "heuristics/predefined_variants.h"
#include "solving/solving_state.h"
#include "core/problem/ui_services.h"

namespace solving_test {

// Runs the test in a fresh working directory, removed afterwards.
class TScratchDirectory {
public:
    TScratchDirectory()
    {
        static int counter = 0;
        m_previous = std::filesystem::current_path();
        m_path = std::filesystem::temp_directory_path() /
                 ("oskavell_solving_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
        std::filesystem::current_path(m_path);
    }
    ~TScratchDirectory()
    {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    std::filesystem::path File(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::filesystem::path SampleCollectionPath()
{
    return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "data" / "sample_problems.cp";
}

// Writes the entries as a ".cp" file ("UTF-8" first) and reads it into the collection.
inline void LoadCollectionText(const TScratchDirectory& directory, const std::string& entries,
                               TProblemCollection& collection)
{
    const std::filesystem::path path = directory.File("collection.cp");
    {
        std::ofstream out(path, std::ios::binary);
        out << "UTF-8\n\n" << entries;
    }
    ReadProblemFile(path.wstring(), collection, false);
}

// A user interface that answers every question with a fixed answer and records the messages.
class TRecordingUi : public TSolvingUi {
public:
    TAnswer m_answer = TAnswer::No;
    std::wstring m_messages;

    void ShowMessage(const std::wstring& text, const std::wstring& caption, TMessageIcon) override
    {
        m_messages += caption + L": " + text + L"\n";
    }
    TAnswer AskQuestion(const std::wstring&, const std::wstring&, TQuestionButtons, TAnswer) override
    {
        return m_answer;
    }
    unsigned AnimationPauseMs(bool) override { return 0; }
};

// Installs the services and the recording interface for the test's lifetime. Solves started through the solving
// thread run on one thread (as with "--threads 1") unless the test asks for more, so that their result lines
// read the same on every machine.
class TSolvingEnvironment {
public:
    TSolvingEnvironment() : m_nThreadsBefore(SolvingFlags().m_nThreadsPerLevel.load())
    {
        InstallProblemServices();
        InstallPredefinedSettingsService();
        SetSolvingUi(&m_ui);
        SolvingFlags().m_nThreadsPerLevel.store(1);
    }
    ~TSolvingEnvironment()
    {
        SolvingFlags().m_nThreadsPerLevel.store(m_nThreadsBefore);
        SetSolvingUi(nullptr);
    }
    TRecordingUi m_ui;

private:
    uint32_t m_nThreadsBefore;
};

} // namespace solving_test
