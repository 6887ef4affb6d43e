#include "precalc/register_collection.h"

#include <atomic>
#include <vector>

#include "core/problem/settings.h"
#include "platform/sync.h"
#include "platform/system.h"
#include "precalc/position_type.h"

namespace {

std::atomic<uint64_t> QuotaOverride{0};
std::mutex JobLock;
std::map<std::string, uint64_t> JobMarks;
std::atomic<int> JobCount{0};

} // namespace

uint64_t PrecalcMemoryQuota()
{
    if (const uint64_t over = QuotaOverride.load())
        return over;
    const std::shared_ptr<const TSettings> settings = Settings();
    if (settings->m_qwPrecalculatedDataBudgetBytes != 0)
        return settings->m_qwPrecalculatedDataBudgetBytes;
    TPhysicalMemoryStatus memory;
    if (!GetPhysicalMemoryStatus(memory))
        return 0;
    return memory.m_qwTotalBytes / 100 * settings->m_byMaxMemRatioForPrecalculatedData;
}

void SetPrecalcMemoryQuotaOverride(uint64_t bytes) { QuotaOverride.store(bytes); }

uint64_t PrecalcDataSizeLimit()
{
    TPhysicalMemoryStatus memory;
    if (!GetPhysicalMemoryStatus(memory))
        return 0;
    return IsPrecalcJobRunning() ? memory.m_qwTotalBytes / 4 * 3 : memory.m_qwTotalBytes / 2;
}

void MarkGenerationJob(const std::string& typeText, bool start)
{
    std::lock_guard<std::mutex> guard(JobLock);
    if (start) {
        ++JobMarks[typeText];
        ++JobCount;
        return;
    }
    auto at = JobMarks.find(typeText);
    if (at == JobMarks.end())
        return;
    if (--at->second == 0)
        JobMarks.erase(at);
    --JobCount;
}

bool IsPrecalcJobRunning() { return JobCount.load() != 0; }

bool ReservePrecalcMemory(uint64_t size, uint64_t key)
{
    const uint64_t quota = PrecalcMemoryQuota();
    if (size >= quota) {
        if (IsPrecalcJobRunning())
            ShowPrecalcMessage("Warning", QUOTA_EXCEEDED_MESSAGE);
        return false;
    }
    const uint64_t used = GlobalRegisters().GetUsedMemory(key);
    const int64_t need = static_cast<int64_t>(size) - static_cast<int64_t>(quota > used ? quota - used : 0);
    if (need <= 0 || GlobalRegisters().Evict(need))
        return true;
    if (IsPrecalcJobRunning())
        ShowPrecalcMessage("Warning", QUOTA_EXCEEDED_MESSAGE);
    return false;
}

bool IsSearchLookupAdmitted(int p, int pieces, bool allSolutions, bool whiteQueen, bool restricting)
{
    if (whiteQueen && !restricting) {
        const int load = allSolutions ? 13 : 19, small = allSolutions ? 9 : 15;
        return p >= load || (p >= small && pieces <= 2);
    }
    const int load = allSolutions ? 15 : 21;
    if (p >= load)
        return true;
    if (p >= load - 2)
        return pieces <= 2;
    if (p >= load - 4)
        return pieces <= 2 && whiteQueen;
    return false;
}

TGlobalRegister* TGlobalRegisterCollection::GetRegisterOfKey(uint64_t key, const std::string& fixedPieceText)
{
    if (key == 0 || ((key & 1) != 0 && fixedPieceText.empty()))
        return nullptr;
    for (;;) {
        {
            std::shared_lock<std::shared_mutex> shared(m_lock);
            auto at = m_registers.find(key);
            if (at != m_registers.end()) {
                TEntry& entry = at->second;
                if (entry.m_pRegister != nullptr && !IsPrecalcJobRunning())
                    ++entry.m_nUses;
                return entry.m_pRegister;
            }
        }
        {
            std::lock_guard<std::shared_mutex> guard(m_lock);
            if (m_registers.find(key) == m_registers.end() && m_loading.find(key) == m_loading.end()) {
                m_loading[key] = 0;
                break;
            }
        }
        SleepMilliseconds(1); // another thread loads it (or has just entered it: the next look finds it)
    }
    TGlobalRegister* reg = nullptr;
    try {
        if ((key & 1) != 0) {
            reg = new TGlobalRegister(fixedPieceText);
            reg->SetFixedPieceKey(key);
        } else {
            reg = new TGlobalRegister(key);
        }
        if (reg->Load(IsPrecalcJobRunning(), false)) {
            reg->SetLoaded();
        } else {
            delete reg;
            reg = nullptr;
        }
    } catch (...) {
        delete reg;
        reg = nullptr;
    }
    std::lock_guard<std::shared_mutex> guard(m_lock);
    m_loading.erase(key);
    TEntry& entry = m_registers[key];
    entry.m_pRegister = reg;
    entry.m_nUses = reg != nullptr && !IsPrecalcJobRunning() ? 1 : 0;
    return reg;
}

TGlobalRegister* TGlobalRegisterCollection::GetGlobalRegister(const TChessboard& position)
{
    return GetRegisterOfKey(GetPosType(position));
}

TGlobalRegister* TGlobalRegisterCollection::FindLoaded(uint64_t key)
{
    std::shared_lock<std::shared_mutex> guard(m_lock);
    auto at = m_registers.find(key);
    return at == m_registers.end() ? nullptr : at->second.m_pRegister;
}

void TGlobalRegisterCollection::Release(TGlobalRegister* reg)
{
    if (reg == nullptr || IsPrecalcJobRunning())
        return;
    std::shared_lock<std::shared_mutex> guard(m_lock);
    auto at = m_registers.find(reg->GetKey());
    if (at == m_registers.end() || at->second.m_pRegister != reg)
        return;
    --at->second.m_nUses;
    at->second.m_qwLastTick = TickCount64();
}

void TGlobalRegisterCollection::Forget(uint64_t key)
{
    TGlobalRegister* reg = nullptr;
    {
        std::lock_guard<std::shared_mutex> guard(m_lock);
        auto at = m_registers.find(key);
        if (at == m_registers.end())
            return;
        reg = at->second.m_pRegister;
        m_registers.erase(at);
    }
    delete reg;
}

void TGlobalRegisterCollection::UnloadIdle(uint64_t key)
{
    TGlobalRegister* reg = nullptr;
    {
        std::lock_guard<std::shared_mutex> guard(m_lock);
        auto at = m_registers.find(key);
        if (at == m_registers.end() || at->second.m_pRegister == nullptr ||
            (at->second.m_nUses > 0 && !IsPrecalcJobRunning()))
            return;
        reg = at->second.m_pRegister;
        m_registers.erase(at);
    }
    delete reg;
}

void TGlobalRegisterCollection::UnloadGlobalRegisters(bool onlyIdle)
{
    // Wait until no load runs, then hold the lock so that none starts meanwhile.
    std::unique_lock<std::shared_mutex> guard(m_lock);
    while (!m_loading.empty()) {
        guard.unlock();
        YieldTimeSlice();
        guard.lock();
    }
    for (auto at = m_registers.begin(); at != m_registers.end();) {
        const bool idle = at->second.m_nUses <= 0 || IsPrecalcJobRunning();
        if (onlyIdle && (at->second.m_pRegister == nullptr || !idle)) {
            ++at;
            continue;
        }
        delete at->second.m_pRegister;
        at = m_registers.erase(at);
    }
}

uint64_t TGlobalRegisterCollection::GetUsedMemory(uint64_t exceptKey)
{
    std::lock_guard<std::shared_mutex> guard(m_lock);
    uint64_t used = 0;
    for (const auto& [key, entry] : m_registers)
        if (entry.m_pRegister != nullptr)
            used += entry.m_pRegister->GetMemorySize();
    for (const auto& [key, size] : m_loading)
        if (key != exceptKey)
            used += size;
    return used;
}

size_t TGlobalRegisterCollection::LoadingCount()
{
    std::lock_guard<std::shared_mutex> guard(m_lock);
    return m_loading.size();
}

bool TGlobalRegisterCollection::Evict(int64_t need)
{
    std::vector<std::pair<uint64_t, uint64_t>> idle; // (last tick, key)
    {
        std::lock_guard<std::shared_mutex> guard(m_lock);
        for (const auto& [key, entry] : m_registers)
            if (entry.m_pRegister != nullptr && entry.m_nUses <= 0 && m_loading.find(key) == m_loading.end())
                idle.emplace_back(entry.m_qwLastTick.load(), key);
    }
    std::sort(idle.begin(), idle.end());
    for (const auto& [tick, key] : idle) {
        TGlobalRegister* reg = nullptr;
        {
            std::lock_guard<std::shared_mutex> guard(m_lock);
            auto at = m_registers.find(key);
            if (at == m_registers.end() || at->second.m_pRegister == nullptr || at->second.m_nUses > 0)
                continue;
            reg = at->second.m_pRegister;
            m_registers.erase(at);
        }
        need -= static_cast<int64_t>(reg->GetMemorySize());
        delete reg;
        if (need <= 0)
            return true;
    }
    return false;
}

void TGlobalRegisterCollection::CollectRegisterStatus(std::map<std::string, TRegisterStatus>& out)
{
    std::lock_guard<std::shared_mutex> guard(m_lock);
    out.clear();
    for (const auto& [key, entry] : m_registers) {
        const std::string name = entry.m_pRegister != nullptr ? entry.m_pRegister->GetTypeText()
                                 : (key & 1) != 0    ? "fixed-piece key " + std::to_string(key)
                                                     : PosTypeKeyToText(key);
        TRegisterStatus& status = out[name];
        status.m_qwMemory = entry.m_pRegister ? static_cast<int64_t>(entry.m_pRegister->GetMemorySize()) : -1;
        status.m_nUses = entry.m_nUses;
        status.m_qwLastTick = entry.m_qwLastTick;
        status.m_pRegister = entry.m_pRegister;
    }
}

TGlobalRegisterCollection& GlobalRegisters()
{
    static TGlobalRegisterCollection collection;
    return collection;
}

bool HasPrecalculatedDataForMaterial(const std::string& fenLetters)
{
    if (fenLetters.empty() || fenLetters.size() > 8)
        return false;
    TChessboard position(false);
    position.m_board[Square(5, 7)] = WK;
    position.m_board[Square(7, 7)] = BK;
    for (size_t i = 0; i < fenLetters.size(); ++i) {
        const uint8_t code = PieceCodeOfTypeLetter(fenLetters[i]);
        if (code == 0)
            return false;
        position.m_board[8 + i] = code;
    }
    if (!position.RecountPosition(true))
        return false;
    TGlobalRegisterHandle reg(GlobalRegisters().GetGlobalRegister(position));
    return static_cast<bool>(reg);
}
