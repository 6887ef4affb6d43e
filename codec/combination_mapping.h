// Combination-index mappings: the sets of K distinct squares out of a range of N (starting at square M) numbered
// 0 to C(N, K) - 1 by their rank in lexicographic order, both ways by table lookups. K like pieces, which may stand
// on their squares in any order, so take C(N, K) indexes instead of N^K.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

constexpr uint64_t Binomial(uint64_t n, uint64_t k)
{
    if (k > n)
        return 0;
    uint64_t result = 1;
    for (uint64_t i = 1; i <= k; ++i)
        result = result * (n - k + i) / i; // exact: the product of i consecutive numbers is divisible by i!
    return result;
}

class CMappingCombinationIndexIntoSetBase {
public:
    virtual ~CMappingCombinationIndexIntoSetBase() = default;
    // C(N, K).
    virtual uint64_t GetCount() const = 0;
    // The K squares of the set with that index, ascending and relative to M; null for an index >= GetCount().
    virtual const uint8_t* GetSet(uint64_t index) const = 0;
    // The rank of K ascending squares from M to M + N - 1; GetCount() when they are not such a set.
    virtual uint64_t GetIndex(const uint8_t* squares) const = 0;

    // The table of sets (GetCount() entries of SetSize() bytes) and the set size K.
    const uint8_t* SetTable() const { return m_pSetTable; }
    uint64_t SetSize() const { return m_qwSetSize; }

protected:
    const uint8_t* m_pSetTable = nullptr;
    uint64_t m_qwSetSize = 0;
};

template <uint32_t N, uint32_t K, typename T, uint32_t M>
class CMappingCombinationIndexIntoSet final : public CMappingCombinationIndexIntoSetBase {
public:
    static_assert(sizeof(T) == 1 && K >= 2 && K <= N && N + M <= 256);
    static constexpr uint64_t COUNT = Binomial(N, K);

    // Fills the table of sets in lexicographic order and the rank table.
    CMappingCombinationIndexIntoSet();

    uint64_t GetCount() const override { return COUNT; }
    const uint8_t* GetSet(uint64_t index) const override
    {
        return index < COUNT ? m_sets.get() + index * K : nullptr;
    }
    uint64_t GetIndex(const uint8_t* squares) const override;

private:
    static constexpr uint32_t DISTANCES = N - K + 2;
    uint64_t& Rank(uint32_t n, uint32_t k, uint32_t d) { return m_rank[(n * (K + 1) + k) * DISTANCES + d]; }
    uint64_t Rank(uint32_t n, uint32_t k, uint32_t d) const { return m_rank[(n * (K + 1) + k) * DISTANCES + d]; }
    void FillRankTable();

    std::unique_ptr<T[]> m_sets;
    // T[n][k][d] = C(n, k) - C(n - d, k): the k-subsets of a range of n squares whose smallest square is among
    // the range's first d squares.
    std::vector<uint64_t> m_rank;
};

// A mapping for K (2 to 5) like pieces: pawns (48 squares from a2) or other pieces (64 squares); null for another K.
std::unique_ptr<CMappingCombinationIndexIntoSetBase> CreateCombinationMapping(bool pawns, uint32_t k);

extern template class CMappingCombinationIndexIntoSet<64, 5, unsigned char, 0>;
extern template class CMappingCombinationIndexIntoSet<48, 5, unsigned char, 8>;
extern template class CMappingCombinationIndexIntoSet<64, 4, unsigned char, 0>;
extern template class CMappingCombinationIndexIntoSet<48, 4, unsigned char, 8>;
extern template class CMappingCombinationIndexIntoSet<64, 3, unsigned char, 0>;
extern template class CMappingCombinationIndexIntoSet<48, 3, unsigned char, 8>;
extern template class CMappingCombinationIndexIntoSet<64, 2, unsigned char, 0>;
extern template class CMappingCombinationIndexIntoSet<48, 2, unsigned char, 8>;
