// The process-wide pool of four shared key-move lists. While a solve runs it leases one list and publishes its
// address in the problem (TChessProblem::m_pSharedKeyMoves), through which the threads of the solve learn the key
// moves already found. At most four solves hold a list at once; the others go on without one.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/problem/chess_problem.h"

// One pool entry: the problem's key-move exchange slot (reserved and published counts, busy flag, 255 moves).
using TSharedKeyMoveList = TKeyMoveExchangeSlot;

struct TSharedKeyMoveListPool {
    static constexpr uint32_t ENTRIES = 4;
    TSharedKeyMoveList m_entries[ENTRIES];
    std::atomic<uint64_t> m_qwUseCount{0}; // entries taken
};

// The one pool of the process.
TSharedKeyMoveListPool& SharedKeyMoveListPool();

// Text of the warning shown when no entry is free (title "Warning").
inline constexpr const char* TOO_MANY_SOLVES_TEXT = "Too many problems being solved at the same time.";

// Holds at most one entry of a pool; releases it when it goes out of scope.
class TSharedKeyMoveListLease {
public:
    explicit TSharedKeyMoveListLease(TSharedKeyMoveListPool& pool = SharedKeyMoveListPool()) : m_pPool(&pool) {}
    ~TSharedKeyMoveListLease() { Release(); }
    TSharedKeyMoveListLease(const TSharedKeyMoveListLease&) = delete;
    TSharedKeyMoveListLease& operator=(const TSharedKeyMoveListLease&) = delete;

    // Takes a free entry (the first free of 0 to 3), empties its list and writes its address into the lease and
    // into *place; with none free, writes null. Called on a lease that holds no entry.
    TSharedKeyMoveList* Acquire(TSharedKeyMoveList** place);
    // Gives the entry back: clears *place first, then frees the entry. Does nothing when no entry is held.
    void Release();

    TSharedKeyMoveList* Entry() const { return m_pEntry; }

private:
    TSharedKeyMoveListPool* m_pPool;
    TSharedKeyMoveList* m_pEntry = nullptr;
    TSharedKeyMoveList** m_pPlace = nullptr;
};
