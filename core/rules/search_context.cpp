#include "core/rules/search_context.h"

#include <cstdlib>
#include <cstring>

#include "platform/system.h"


// ---- Search state ----

TSearchState::TSearchState() : TSearchStateFields{}
{
    std::memset(m_byZugzwangSquares, 255, sizeof m_byZugzwangSquares);
    std::memset(m_byTrackedPieceRootSquares, 255, sizeof m_byTrackedPieceRootSquares);
    std::memset(m_byTrackedPieceSquaresAux, 255, sizeof m_byTrackedPieceSquaresAux);
    for (uint64_t& word : m_qwFillerWords)
        word = 0xFEFEFEFEFEFEFEFEull;
    // The square lists (key squares, frozen and restricted squares, king-march exclusions) start empty: zeroed above.
    Reset(false);
}

TSearchState::TSearchState(const TSearchState& other) : TSearchState()
{
    *this = other;
    for (int i = 0; i < 3; ++i)
        m_pVectors[i] = other.m_pVectors[i] != nullptr ? new std::vector<uint8_t>(*other.m_pVectors[i]) : nullptr;
    m_bOwnsVectors = true;
    std::memset(m_pPlyMoves, 0, sizeof m_pPlyMoves);
}

TSearchState& TSearchState::operator=(const TSearchState& other)
{
    if (this == &other)
        return *this;
    TMoveList::Assign(m_moveList, other.m_moveList);
    m_map = other.m_map;
    m_moveLists = other.m_moveLists;

    // Whatever this state owned is given up before the plain fields are overwritten.
    FreeOwnedVectors();
    if (m_pMovesLog != nullptr && !m_bMovesLogShared && m_pMovesLog != other.m_pMovesLog)
        std::fclose(m_pMovesLog);

    static_cast<TSearchStateFields&>(*this) = static_cast<const TSearchStateFields&>(other);
    // The log stays with the state that opened it.
    if (m_pMovesLog != nullptr)
        m_bMovesLogShared = true;
    m_byStopLevel.store(other.m_byStopLevel.load(std::memory_order_relaxed), std::memory_order_relaxed);
    m_byCancelCount.store(other.m_byCancelCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

TSearchState::~TSearchState()
{
    if (m_pMovesLog != nullptr && !m_bMovesLogShared)
        std::fclose(m_pMovesLog);
    m_pMovesLog = nullptr;
    FreeOwnedVectors();
}

void TSearchState::FreeOwnedVectors()
{
    if (!m_bOwnsVectors)
        return;
    for (std::vector<uint8_t>*& vector : m_pVectors) {
        delete vector;
        vector = nullptr;
    }
    m_bOwnsVectors = false;
}

void TSearchState::Reset(bool keepRoot)
{
    if (!keepRoot) {
        m_pRoot = nullptr;
        m_pOwner = nullptr;
    }
    std::memset(m_byPlyTableA, 0xFF, sizeof m_byPlyTableA);
    std::memset(m_byPlyTableB, 0xFF, sizeof m_byPlyTableB);
    std::memset(m_byPlyMoveCount, 0, sizeof m_byPlyMoveCount);
    std::memset(m_pPlyMoves, 0, sizeof m_pPlyMoves);
    m_wSpareSlot = NO_SPARE_SLOT;
    m_shThreadId = 0;
    m_byLogEnable = 1;
    // The log of the previous solve was closed by its guard; a file this state opened is not kept past a reset.
    if (m_pMovesLog != nullptr && !m_bMovesLogShared)
        std::fclose(m_pMovesLog);
    m_pMovesLog = nullptr;
    m_bMovesLogShared = false;
    m_byThreadCount = 1;
    m_byFFMStartMode = 255;
    m_byFFMMode = 2;
    m_byFFMWithOtherHeuristicsPrefix = 1;
    m_byFFMWithOtherHeuristics = 255;
    m_byFFMRelaxationCount = 0;
    m_bEnableHeurFallback = 1;
}

void ResetPerPlyTables(TSearchState& state)
{
    std::memset(state.m_byPlyTableA, 0xFF, sizeof state.m_byPlyTableA);
    std::memset(state.m_byPlyTableB, 0xFF, sizeof state.m_byPlyTableB);
    std::memset(state.m_byPlyMoveCount, 0, sizeof state.m_byPlyMoveCount);
    std::memset(state.m_pPlyMoves, 0, sizeof state.m_pPlyMoves);
    state.ResetVectorLinks();
}

void TSearchState::ResetVectorLinks()
{
    FreeOwnedVectors();
    for (std::vector<uint8_t>*& vector : m_pVectors)
        vector = nullptr;
}

// ---- Search context ----

namespace {

constexpr size_t STACK_BYTES = POSITION_STACK_SIZE * sizeof(TChessboard);
constexpr size_t SPARE_BYTES = SPARE_POSITION_COUNT * sizeof(TChessboard);

} // namespace

TSearchContext* TSearchContext::Create(TChessboard* owner, TStackMemory memory)
{
    TSearchContext* context = new (std::nothrow) TSearchContext;
    if (context == nullptr)
        throw TOutOfMemory();
    context->m_stackMemory = memory;
    if (memory == TStackMemory::ReservedPages) {
        // One block, the spare slots after the stack; fresh pages read as zeros.
        void* block = ReservePages(STACK_BYTES + SPARE_BYTES);
        if (block != nullptr) {
            context->m_pPositionStack = static_cast<TChessboard*>(block);
            context->m_pSparePositions = context->m_pPositionStack + POSITION_STACK_SIZE;
        }
    } else {
        // Zeroed stack: a slot that was never written reads as an empty record.
        context->m_pPositionStack = static_cast<TChessboard*>(std::calloc(POSITION_STACK_SIZE, sizeof(TChessboard)));
        context->m_pSparePositions = static_cast<TChessboard*>(std::malloc(SPARE_BYTES));
    }
    if (context->m_pPositionStack == nullptr || context->m_pSparePositions == nullptr) {
        delete context; // frees whichever block was allocated
        throw TOutOfMemory();
    }
    context->m_state.m_pOwner = owner;
    context->m_state.m_pRoot = owner;
    return context;
}

TSearchContext::~TSearchContext()
{
    if (m_stackMemory == TStackMemory::ReservedPages) {
        FreeReservedPages(m_pPositionStack, STACK_BYTES + SPARE_BYTES);
        return;
    }
    std::free(m_pPositionStack);
    std::free(m_pSparePositions);
}

void ReleasePositionStack(TSearchContext* context)
{
    if (context == nullptr || context->m_pPositionStack == nullptr)
        return;
    if (context->m_stackMemory == TStackMemory::ReservedPages)
        DiscardReservedPages(context->m_pPositionStack, STACK_BYTES + SPARE_BYTES);
    else
        std::memset(static_cast<void*>(context->m_pPositionStack), 0, STACK_BYTES);
}

size_t CountMappedStackPages(const TSearchContext* context)
{
    if (context == nullptr || context->m_stackMemory != TStackMemory::ReservedPages)
        return 0;
    return CountBackedPages(context->m_pPositionStack, STACK_BYTES + SPARE_BYTES);
}

TSearchContext* CloneSearchContext(const TSearchContext* source, TChessboard* newOwner)
{
    TSearchContext* clone = TSearchContext::Create(newOwner);
    std::memcpy(static_cast<void*>(clone->m_pPositionStack), source->m_pPositionStack, STACK_BYTES);
    const TChessboard* sourceBegin = source->m_pPositionStack;
    const TChessboard* sourceEnd = sourceBegin + POSITION_STACK_SIZE;
    for (int i = 0; i < POSITION_STACK_SIZE; ++i) {
        TChessboard& slot = clone->m_pPositionStack[i];
        slot.m_pSearchContext = clone;
        // Parent chains stay inside the clone's own memory, never in the source thread's stack.
        if (slot.m_pParent >= sourceBegin && slot.m_pParent < sourceEnd)
            slot.m_pParent = clone->m_pPositionStack + (slot.m_pParent - sourceBegin);
    }
    clone->m_state = source->m_state;
    clone->m_state.m_pOwner = newOwner;
    clone->m_state.m_pRoot = newOwner;
    return clone;
}

void FreeSearchContext(TChessboard* position)
{
    if (position == nullptr || position->m_pSearchContext == nullptr)
        return;
    delete position->m_pSearchContext;
    position->m_pSearchContext = nullptr;
}

// ---- Progress callback ----

namespace {
std::atomic<TProgressCallback> g_progressCallback{nullptr};
}

void SetProgressCallback(TProgressCallback callback)
{
    g_progressCallback.store(callback, std::memory_order_release);
}

TProgressCallback GetProgressCallback()
{
    return g_progressCallback.load(std::memory_order_acquire);
}

// ---- Position members that concern the context ----

TChessboard TChessboard::CopyWithClonedContext(const TChessboard& source)
{
    // Returned as a prvalue, so the clone's owner and root are the caller's initialised object.
    return TChessboard(source, TCloneContextTag{});
}

TChessboard::TChessboard(const TChessboard& source, TCloneContextTag) : TChessboard(source)
{
    if (source.m_pSearchContext != nullptr)
        m_pSearchContext = CloneSearchContext(source.m_pSearchContext, this);
}
