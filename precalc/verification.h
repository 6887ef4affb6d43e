// Verification of precalculated data: every stored value of a type is derived again from the stored values one
// move pair later (this register for positions of its type, the registers of smaller types after captures and
// promotions) and compared; each disagreement is appended to "PrecalcFailures<type text>.txt" in the current
// folder as "index,placement,stored plies,derived plies", and may be corrected in the raw file.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class TGlobalRegister;
struct TChessboard;

struct TVerificationOptions {
    int m_nThreads = 1;
    // 0 run, 1 pause, 3 stop.
    std::atomic<uint8_t>* m_pCommand = nullptr;
    // Correct the fixable faults in the raw file (and in memory, so that later indexes use the corrected value).
    bool m_bFix = false;
    // Verify again only the indexes listed in the first pass's failures file (and those holding 0), writing the
    // faults to "PrecalcFailures<type text>_pass2.txt".
    bool m_bSecondPass = false;
    // The data of a generation stopped between two levels (one-byte working form: 0x7F not decided yet, bit 7 the
    // Black-to-move mark): positions not decided count as no mate so far, and an index holding no mate whose
    // derived mate is at least as long as the longest stored one (a level not generated yet) is no fault. A fix
    // keeps the Black-to-move mark.
    bool m_bPartial = false;
    // Status texts while the run goes on (every 500000 indexes).
    std::function<void(const std::string&)> m_fnStatus;
};

struct TVerificationResult {
    bool m_bRan = false;        // the loop ran (false: no data, or a stop or error before it)
    bool m_bCancelled = false;
    size_t m_nFaults = 0;
    size_t m_nFixable = 0;
    size_t m_nFixed = 0;
    std::string m_sStatus;      // "Complete (...)", "Cancelled" or the reason it could not run
    uint16_t m_wPartialLongest = 0; // the partial mode: the longest mate stored (moves)
};

// The shortest mate (in plies, 0 none) of a White-to-move position derived from the stored values one move pair
// later; enPassantOnly restricts White's moves to en-passant captures. Throws std::runtime_error "Register not
// found or loaded for position <placement> !" when a successor's type has no register.
uint16_t EvaluateByGlobalRegister(TChessboard& position, const TGlobalRegister& reg, bool enPassantOnly = false);

TVerificationResult VerifyPrecalcData(const std::string& typeText, const TVerificationOptions& options);

// "Complete (%zd fault(s) found, %zd fixable, %zd fixed)".
std::string FormatVerificationStatus(size_t faults, size_t fixable, size_t fixed);
