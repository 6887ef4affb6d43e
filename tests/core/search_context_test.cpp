#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/problem/chess_problem.h"
#include "core/rules/search_context.h"

namespace {

// A zeroed position record with a fresh context owned by it.
struct TPositionWithContext {
    TChessboard m_position{};
    TPositionWithContext() { m_position.m_pSearchContext = TSearchContext::Create(&m_position); }
    ~TPositionWithContext() { FreeSearchContext(&m_position); }
    TSearchContext& Context() { return *m_position.m_pSearchContext; }
    TSearchState& State() { return m_position.m_pSearchContext->m_state; }
};

} // namespace

TEST(SearchContext, CreateGivesZeroedStackAndStartValues)
{
    TPositionWithContext owner;
    TSearchContext& context = owner.Context();
    ASSERT_NE(context.m_pPositionStack, nullptr);
    ASSERT_NE(context.m_pSparePositions, nullptr);
    const TChessboard zero{};
    for (int i = 0; i < POSITION_STACK_SIZE; i += 149)
        EXPECT_EQ(std::memcmp(&context.m_pPositionStack[i], &zero, sizeof zero), 0) << "slot " << i;
    const TSearchState& state = context.m_state;
    EXPECT_EQ(state.m_pOwner, &owner.m_position);
    EXPECT_EQ(state.m_pRoot, &owner.m_position);
    EXPECT_EQ(state.m_wSpareSlot, NO_SPARE_SLOT);
    EXPECT_EQ(state.m_shThreadId, 0);
    EXPECT_EQ(state.m_byThreadCount, 1);
    EXPECT_EQ(state.m_byZugzwangSquares[3], 255);
    EXPECT_EQ(state.m_byTrackedPieceRootSquares[7], 255);
    EXPECT_EQ(state.m_qwFillerWords[0], 0xFEFEFEFEFEFEFEFEull);
    EXPECT_EQ(state.m_qwFillerWords[7], 0xFEFEFEFEFEFEFEFEull);
    EXPECT_EQ(state.m_byKeySquareLists[6].m_byCount, 0);
    EXPECT_EQ(state.m_byPlyTableA[0], 0xFF);
    EXPECT_EQ(state.m_byPlyTableB[599], 0xFF);
    EXPECT_EQ(state.m_byPlyMoveCount[300], 0);
    EXPECT_EQ(state.m_pPlyMoves[599], nullptr);
    EXPECT_EQ(state.m_byFFMMode, 2);
    EXPECT_EQ(state.m_byStopLevel.load(), 0);
}

// A root's stack and spare block are reserved pages: none is mapped until written, and a release hands the
// written ones back, leaving both blocks zeroed as Create made them and the state as it was. A heap stack is
// zeroed by the release instead.
TEST(SearchContext, ReservedStackIsMappedOnlyOnceWrittenAndReleasedToZeros)
{
    TChessboard root(true);
    TSearchContext& context = *root.m_pSearchContext;
    ASSERT_EQ(context.m_stackMemory, TStackMemory::ReservedPages);
    EXPECT_EQ(CountMappedStackPages(&context), 0u);

    root.m_wPliesLeft = 5;
    const TChessboard zero{};
    TChessboard* written[] = {&context.m_pPositionStack[0], &context.m_pPositionStack[POSITION_STACK_SIZE / 2],
                              &context.m_pSparePositions[SPARE_POSITION_COUNT - 1], ChildSlot(root)};
    for (TChessboard* slot : written) {
        *slot = root;
        slot->m_pParent = &root;
    }
    context.m_state.m_byKeySquare = 12;
    // Slot 0 (and slot 5, the child slot), the middle slot and the spare block's end lie on three pages.
    EXPECT_GE(CountMappedStackPages(&context), 3u);

    ReleasePositionStack(&context);
    EXPECT_EQ(CountMappedStackPages(&context), 0u);
    for (const TChessboard* slot : written)
        EXPECT_EQ(std::memcmp(slot, &zero, sizeof zero), 0) << "slot " << (slot - context.m_pPositionStack);
    EXPECT_EQ(context.m_state.m_byKeySquare, 12);
    EXPECT_EQ(context.m_state.m_pOwner, &root);
    // Usable again after the release.
    *ChildSlot(root) = root;
    EXPECT_EQ(ChildSlot(root)->m_wPliesLeft, 5);
    FreeSearchContext(&root);

    TPositionWithContext heap;
    EXPECT_EQ(heap.Context().m_stackMemory, TStackMemory::Heap);
    heap.Context().m_pPositionStack[7].m_wPliesLeft = 3;
    ReleasePositionStack(&heap.Context());
    EXPECT_EQ(heap.Context().m_pPositionStack[7].m_wPliesLeft, 0);
    EXPECT_EQ(CountMappedStackPages(&heap.Context()), 0u);
}

TEST(SearchContext, OutOfMemoryRaisesItsText)
{
    EXPECT_STREQ(TOutOfMemory().what(), "Cannot allocate memory");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) // gcc
    GTEST_SKIP() << "sanitizer runtimes reserve address space of their own";
#elif defined(__has_feature) // clang
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    GTEST_SKIP() << "sanitizer runtimes reserve address space of their own";
#endif
#endif
    // In a child process with an address-space limit, exhaust the heap and create a context.
    EXPECT_EXIT(
        {
            rlimit limit{};
            FILE* statm = std::fopen("/proc/self/statm", "r");
            unsigned long pages = 0;
            if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1)
                std::_Exit(3);
            std::fclose(statm);
            limit.rlim_cur = limit.rlim_max = pages * 4096ul + (8ul << 20);
            setrlimit(RLIMIT_AS, &limit);
            static void* volatile sink = nullptr; // keeps the allocations from being optimised away
            // Bounded: should the limit not bite (an allocator that ignores it), fail instead of running away.
            size_t total = 0;
            for (size_t size = 1u << 20; size >= 16; size /= 2)
                for (void* block = std::malloc(size); block != nullptr; block = std::malloc(size)) {
                    sink = block;
                    total += size;
                    if (total > (1ul << 30))
                        std::_Exit(4);
                }
            (void)sink;
            // Both kinds of stack memory: the heap's, and pages reserved from the address space.
            int refused = 0;
            for (const TStackMemory memory : {TStackMemory::Heap, TStackMemory::ReservedPages}) {
                try {
                    TChessboard owner{};
                    owner.m_pSearchContext = TSearchContext::Create(&owner, memory);
                } catch (const std::bad_alloc& error) {
                    if (std::strcmp(error.what(), "Cannot allocate memory") != 0)
                        std::_Exit(2);
                    ++refused;
                }
            }
            std::_Exit(refused == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SearchContext, CloneLinksEverySlotToTheCloneAndLeavesTheSourceAlone)
{
    TPositionWithContext source;
    TChessboard* stack = source.Context().m_pPositionStack;
    for (int i = 0; i < POSITION_STACK_SIZE; ++i) {
        stack[i].m_pSearchContext = &source.Context();
        stack[i].m_wPliesLeft = static_cast<uint16_t>(i);
    }
    stack[4].m_pParent = &stack[5];
    stack[5].m_pParent = &source.m_position; // outside the stack: kept as is
    source.State().m_byKeySquare = 27;
    source.State().m_moveList.Add(MakeMove(12, 28));
    source.State().m_map[5] = 6;
    source.State().m_shThreadId = 3;

    TChessboard worker{};
    worker.m_pSearchContext = CloneSearchContext(&source.Context(), &worker);
    TSearchContext& clone = *worker.m_pSearchContext;
    for (int i = 0; i < POSITION_STACK_SIZE; ++i) {
        ASSERT_EQ(clone.m_pPositionStack[i].m_pSearchContext, &clone) << "slot " << i;
        ASSERT_EQ(clone.m_pPositionStack[i].m_wPliesLeft, i);
        ASSERT_EQ(stack[i].m_pSearchContext, &source.Context()) << "slot " << i;
    }
    EXPECT_EQ(clone.m_pPositionStack[4].m_pParent, &clone.m_pPositionStack[5]);
    EXPECT_EQ(clone.m_pPositionStack[5].m_pParent, &source.m_position);
    EXPECT_EQ(stack[4].m_pParent, &stack[5]);
    EXPECT_EQ(clone.m_state.m_pOwner, &worker);
    EXPECT_EQ(clone.m_state.m_pRoot, &worker);
    EXPECT_EQ(clone.m_state.m_byKeySquare, 27);
    EXPECT_EQ(clone.m_state.m_shThreadId, 3);
    EXPECT_EQ(clone.m_state.m_moveList.Size(), 1u);
    EXPECT_EQ(clone.m_state.m_map.at(5), 6u);
    EXPECT_EQ(source.State().m_pOwner, &source.m_position);

    FreeSearchContext(&worker);
    EXPECT_EQ(worker.m_pSearchContext, nullptr);
    FreeSearchContext(&worker); // null link: nothing
}

TEST(SearchContext, CopyWithClonedContextOwnsAContextRootedAtTheCopy)
{
    TPositionWithContext source;
    source.m_position.m_wPliesLeft = 7;
    TChessboard copy = TChessboard::CopyWithClonedContext(source.m_position);
    ASSERT_NE(copy.m_pSearchContext, nullptr);
    EXPECT_NE(copy.m_pSearchContext, source.m_position.m_pSearchContext);
    EXPECT_EQ(copy.m_pSearchContext->m_state.m_pOwner, &copy);
    EXPECT_EQ(copy.m_pSearchContext->m_state.m_pRoot, &copy);
    EXPECT_EQ(copy.m_wPliesLeft, 7);
    FreeSearchContext(&copy);

    TChessboard bare{};
    TChessboard bareCopy = TChessboard::CopyWithClonedContext(bare);
    EXPECT_EQ(bareCopy.m_pSearchContext, nullptr);
}

TEST(SearchState, CopyConstructorDeepCopiesVectorsAndAssignmentSharesThem)
{
    std::vector<uint8_t> states{254, 0, 1};
    TSearchState original;
    original.m_pVectors[0] = &states;
    static TMove moves[2];
    original.m_pPlyMoves[9] = moves;
    original.m_byPlyMoveCount[9] = 2;
    original.m_moveList.m_bUnique = true;
    original.m_moveLists.resize(2);

    TSearchState copy(original);
    ASSERT_NE(copy.m_pVectors[0], nullptr);
    EXPECT_NE(copy.m_pVectors[0], &states);
    EXPECT_EQ(*copy.m_pVectors[0], states);
    EXPECT_EQ(copy.m_pVectors[1], nullptr);
    EXPECT_EQ(copy.m_pPlyMoves[9], nullptr);
    EXPECT_EQ(copy.m_byPlyMoveCount[9], 2);
    EXPECT_TRUE(copy.m_moveList.m_bUnique);
    EXPECT_EQ(copy.m_moveLists.size(), 2u);

    TSearchState assigned;
    assigned = original;
    EXPECT_EQ(assigned.m_pVectors[0], &states);
    EXPECT_EQ(assigned.m_pPlyMoves[9], moves);
}

TEST(SearchState, AssignedMovesLogStaysWithItsOpener)
{
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    {
        TSearchState opener;
        opener.m_pMovesLog = log;
        {
            TSearchState worker;
            worker = opener;
            EXPECT_EQ(worker.m_pMovesLog, log);
            EXPECT_TRUE(worker.m_bMovesLogShared);
        } // the worker does not close the opener's log
        EXPECT_FALSE(opener.m_bMovesLogShared);
        EXPECT_GT(std::fputs("line\n", log), 0);
    } // the opener closes it
}

TEST(SearchState, ResetAndPerPlyTables)
{
    TChessboard root{};
    TSearchState state;
    state.m_pRoot = state.m_pOwner = &root;
    state.m_wSpareSlot = 4;
    state.m_byPlyTableA[10] = 3;
    state.m_byPlyMoveCount[10] = 3;
    state.m_byThreadCount = 8;
    state.Reset(true);
    EXPECT_EQ(state.m_pRoot, &root);
    EXPECT_EQ(state.m_wSpareSlot, NO_SPARE_SLOT);
    EXPECT_EQ(state.m_byPlyTableA[10], 0xFF);
    EXPECT_EQ(state.m_byPlyMoveCount[10], 0);
    EXPECT_EQ(state.m_byThreadCount, 1);
    state.Reset(false);
    EXPECT_EQ(state.m_pRoot, nullptr);
    EXPECT_EQ(state.m_pOwner, nullptr);

    std::vector<uint8_t> kept{1, 2};
    state.m_pVectors[2] = &kept;
    state.m_byPlyTableB[599] = 0;
    state.m_byPlyMoveCount[599] = 9;
    ResetPerPlyTables(state);
    EXPECT_EQ(state.m_pVectors[2], nullptr);
    EXPECT_EQ(kept.size(), 2u); // not freed: the state does not own it
    EXPECT_EQ(state.m_byPlyTableB[599], 0xFF);
    EXPECT_EQ(state.m_byPlyMoveCount[599], 0);
}

TEST(SearchContext, ChildSlotFollowsTheSpareSlotRule)
{
    TPositionWithContext owner;
    TChessboard& position = owner.m_position;
    position.m_wPliesLeft = 5;
    EXPECT_EQ(ChildSlot(position), &owner.Context().m_pPositionStack[5]);
    owner.State().m_wSpareSlot = 3; // below the plies left: the stack
    EXPECT_EQ(ChildSlot(position), &owner.Context().m_pPositionStack[5]);
    owner.State().m_wSpareSlot = 7;
    EXPECT_EQ(ChildSlot(position), &owner.Context().m_pSparePositions[7]);
    owner.State().m_wSpareSlot = 5; // equal: the spare slot
    EXPECT_EQ(ChildSlot(position), &owner.Context().m_pSparePositions[5]);
}

namespace {

struct TThreadNumberCase {
    const char* name;
    uint16_t pliesAtRoot;
    uint16_t pliesLeft;
    uint8_t threadCount;
    int16_t threadId;
    uint8_t rootThreads; // the problem's root is built for this many threads
    uint32_t threadCap;
    int expected;
};

} // namespace

TEST(SearchContext, SchedulerThreadNumbers)
{
    const TThreadNumberCase cases[] = {
        {"root, single level: t + id * t", 9, 9, 4, 2, 1, 0, 4 + 2 * 4},
        {"d = 1 repeats nothing", 9, 7, 4, 1, 1, 0, 4 + 1 * 4},
        {"cap 3 below 8 threads gives b = 3", 9, 9, 8, 1, 4, 3, 8 + 1 * 3},
        {"cap 1 gives b = t", 9, 9, 8, 1, 4, 1, 8 + 1 * 8},
        {"cap not below t gives b = t", 9, 9, 8, 1, 4, 8, 8 + 1 * 8},
        {"cap ignored on a single-thread root", 9, 9, 8, 1, 1, 3, 8 + 1 * 8},
        {"d = 2: x = t(b+1), y = t", 9, 5, 2, 3, 1, 0, 6 + (3 - 2) * 2},
        {"d = 3: x = t(b+1)^2, y = t(b+1)", 9, 3, 2, 7, 1, 0, 18 + (7 - 6) * 2},
        {"d = 2 with cap 2 of 4 threads", 11, 7, 4, 5, 4, 2, 12 + (5 - 4) * 2},
    };
    for (const TThreadNumberCase& c : cases) {
        TRootChessboard root;
        root.m_dwThreadCap = c.threadCap;
        TChessProblem problem;
        problem.m_nRootThreads = c.rootThreads;
        problem.m_pRoot = &root;
        TPositionWithContext owner;
        TChessboard& position = owner.m_position;
        position.m_pProblem = &problem;
        position.m_wPliesAtRoot = c.pliesAtRoot;
        position.m_wPliesLeft = c.pliesLeft;
        owner.State().m_byThreadCount = c.threadCount;
        owner.State().m_shThreadId = c.threadId;
        EXPECT_EQ(position.GetSchedulerThreadNumber(), c.expected) << c.name;
    }
}

TEST(SearchContext, SchedulerSubtreeBounds)
{
    TRootChessboard root;
    root.m_dwThreadCap = 3;
    TChessProblem problem;
    problem.m_nRootThreads = 4;
    problem.m_pRoot = &root;
    problem.m_nLevels = 2;
    TPositionWithContext owner;
    TChessboard& position = owner.m_position;
    position.m_pProblem = &problem;
    position.m_wPliesAtRoot = 9;
    position.m_wPliesLeft = 9;
    owner.State().m_byThreadCount = 8;
    owner.State().m_shThreadId = 1;
    const int n = position.GetSchedulerThreadNumber(); // 8 + 1 * 3
    ASSERT_EQ(n, 11);
    EXPECT_FALSE(position.IsSchedulerThreadInSubtree(static_cast<int16_t>(n - 1)));
    EXPECT_TRUE(position.IsSchedulerThreadInSubtree(static_cast<int16_t>(n)));
    EXPECT_TRUE(position.IsSchedulerThreadInSubtree(static_cast<int16_t>(n + 3))); // n + e itself
    EXPECT_FALSE(position.IsSchedulerThreadInSubtree(static_cast<int16_t>(n + 4)));
    EXPECT_FALSE(position.IsSchedulerThreadInSubtree(CMD_ALL_THREADS));

    problem.m_nRootThreads = 1; // no multi-threaded root: e = 0
    EXPECT_TRUE(position.IsSchedulerThreadInSubtree(static_cast<int16_t>(position.GetSchedulerThreadNumber())));
    EXPECT_FALSE(position.IsSchedulerThreadInSubtree(static_cast<int16_t>(position.GetSchedulerThreadNumber() + 1)));

    position.m_wPliesLeft = 5; // d = 2 reaches the number of levels
    EXPECT_FALSE(position.IsSchedulerThreadInSubtree(static_cast<int16_t>(position.GetSchedulerThreadNumber())));
}

TEST(SearchContext, ProgressCallbackIsStoredProcessWide)
{
    static int calls;
    calls = 0;
    TProgressCallback callback = [](TChessboard*, const void*) { ++calls; };
    SetProgressCallback(callback);
    ASSERT_EQ(GetProgressCallback(), callback);
    GetProgressCallback()(nullptr, nullptr);
    EXPECT_EQ(calls, 1);
    SetProgressCallback(nullptr);
    EXPECT_EQ(GetProgressCallback(), nullptr);
}
