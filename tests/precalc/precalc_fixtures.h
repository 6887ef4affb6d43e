// Positions from FEN placements and a scratch folder for the data files of the precalculated-data tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/rules/chessboard.h"
#include "core/rules/fen.h"

inline TChessboard BoardFromFen(const std::string& fen)
{
    TChessboard board(false);
    bool castling = false, enPassant = false;
    std::string error;
    EXPECT_TRUE(ParseFEN(board, fen.c_str(), castling, enPassant, &error)) << fen << ": " << error;
    return board;
}

// The whole content of a file (empty when it cannot be read), and a file written with the bytes.
inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder under the system's temporary folder, removed at the end (named with the process id: ctest runs
// the tests of one binary in parallel processes).
class TScratchFolder {
public:
    explicit TScratchFolder(const std::string& name)
        : m_path(std::filesystem::temp_directory_path() / ("oskavell_precalc_" + name + "_" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TScratchFolder() { std::filesystem::remove_all(m_path); }
    std::string Path() const { return m_path.string(); }

private:
    std::filesystem::path m_path;
};

// Every index of a type: a legal placement maps back to itself (types without equal pieces) or to an index of the
// same board (equal pieces without a combination digit take both orders of their squares).
void SweepType(const char* text);
