// Combination-index mappings: table of sets, rank table and the rank computation.
#include "codec/combination_mapping.h"

template <uint32_t N, uint32_t K, typename T, uint32_t M>
CMappingCombinationIndexIntoSet<N, K, T, M>::CMappingCombinationIndexIntoSet()
    : m_sets(std::make_unique<T[]>(COUNT * K)), m_rank(static_cast<size_t>(N + 1) * (K + 1) * DISTANCES, 0)
{
    m_pSetTable = m_sets.get();
    m_qwSetSize = K;
    // From 0, 1, ..., K - 1 to N - K, ..., N - 1: the rightmost element that can rise rises by one and the
    // elements after it follow it consecutively.
    T set[K];
    for (uint32_t i = 0; i < K; ++i)
        set[i] = static_cast<T>(i);
    for (uint64_t index = 0; index < COUNT; ++index) {
        for (uint32_t i = 0; i < K; ++i)
            m_sets[index * K + i] = set[i];
        int i = K - 1;
        while (i >= 0 && set[i] == N - K + i)
            --i;
        if (i < 0)
            break;
        ++set[i];
        for (uint32_t j = i + 1; j < K; ++j)
            set[j] = static_cast<T>(set[j - 1] + 1);
    }
    FillRankTable();
}

template <uint32_t N, uint32_t K, typename T, uint32_t M>
void CMappingCombinationIndexIntoSet<N, K, T, M>::FillRankTable()
{
    for (uint32_t n = 0; n <= N; ++n)
        for (uint32_t k = 1; k <= K; ++k)
            for (uint32_t d = 1; d < DISTANCES && d <= n; ++d)
                Rank(n, k, d) = Rank(n, k, d - 1) + Binomial(n - d, k - 1);
}

template <uint32_t N, uint32_t K, typename T, uint32_t M>
uint64_t CMappingCombinationIndexIntoSet<N, K, T, M>::GetIndex(const uint8_t* squares) const
{
    uint64_t index = 0;
    uint32_t n = N, k = K, c = M;
    const uint8_t* p = squares;
    while (k > 2) {
        const uint32_t s = *p++;
        if (s < c || s - c > n - k)
            return COUNT;
        index += Rank(n, k, s - c);
        n -= s - c + 1;
        --k;
        c = s + 1;
    }
    if (p[0] < c || p[1] <= p[0] || p[1] - c >= n)
        return COUNT;
    const uint64_t d = p[0] - c, e = p[1] - c;
    return index + (2 * n - d - 1) * d / 2 + e - d - 1;
}

std::unique_ptr<CMappingCombinationIndexIntoSetBase> CreateCombinationMapping(bool pawns, uint32_t k)
{
    switch (k) {
    case 2: return pawns ? std::unique_ptr<CMappingCombinationIndexIntoSetBase>(new CMappingCombinationIndexIntoSet<48, 2, unsigned char, 8>)
                         : std::unique_ptr<CMappingCombinationIndexIntoSetBase>(new CMappingCombinationIndexIntoSet<64, 2, unsigned char, 0>);
    case 3: return pawns ? std::unique_ptr<CMappingCombinationIndexIntoSetBase>(new CMappingCombinationIndexIntoSet<48, 3, unsigned char, 8>)
                         : std::unique_ptr<CMappingCombinationIndexIntoSetBase>(new CMappingCombinationIndexIntoSet<64, 3, unsigned char, 0>);
    case 4: return pawns ? std::unique_ptr<CMappingCombinationIndexIntoSetBase>(new CMappingCombinationIndexIntoSet<48, 4, unsigned char, 8>)
                         : std::unique_ptr<CMappingCombinationIndexIntoSetBase>(new CMappingCombinationIndexIntoSet<64, 4, unsigned char, 0>);
    case 5: return pawns ? std::unique_ptr<CMappingCombinationIndexIntoSetBase>(new CMappingCombinationIndexIntoSet<48, 5, unsigned char, 8>)
                         : std::unique_ptr<CMappingCombinationIndexIntoSetBase>(new CMappingCombinationIndexIntoSet<64, 5, unsigned char, 0>);
    default: return nullptr;
    }
}

template class CMappingCombinationIndexIntoSet<64, 5, unsigned char, 0>;
template class CMappingCombinationIndexIntoSet<48, 5, unsigned char, 8>;
template class CMappingCombinationIndexIntoSet<64, 4, unsigned char, 0>;
template class CMappingCombinationIndexIntoSet<48, 4, unsigned char, 8>;
template class CMappingCombinationIndexIntoSet<64, 3, unsigned char, 0>;
template class CMappingCombinationIndexIntoSet<48, 3, unsigned char, 8>;
template class CMappingCombinationIndexIntoSet<64, 2, unsigned char, 0>;
template class CMappingCombinationIndexIntoSet<48, 2, unsigned char, 8>;
