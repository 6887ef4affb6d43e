#include "heuristics/predefined_variants.h"

#include <map>
#include <set>
#include <string>

#include "core/problem/chess_problem.h"
#include "core/texts/text_utils.h"
#include "problems/sort_indications.h"
#include "problems/tags_variants.h"
#include "heuristics/predefined_heuristics.h"
#include "core/problem/ui_services.h"

namespace {

// Known solution lines (texts without a comma) and sort-indication lists (with commas), by placement.
// Not yet complete: only the lines of these compositions are carried; the lines of the other known
// compositions are not available to this program yet.
const std::map<std::string, std::set<std::string>>& PredefinedVariants()
{
    static const std::map<std::string, std::set<std::string>> table = {
        {"8/8/8/8/7R/7P/6p1/2B1K1kb",
         {"1. Bc1-a3 Kg1-h2 2. Ba3-d6+ Kh2-g1 3. Rh4-f4 Kg1-h2 4. Rf4-f3+ Kh2-g1 5. Rf3-g3 Kg1-h2 6. Rg3-e3+ "
          "Kh2-g1 7. Re3-e5 ",
          "1. Rh4-g4 Kg1-h2 2. Ke1-f2 g2-g1Q+ 3. Rg4:g1 Kh2:h3 4. Rg1:h1+ Kh3-g4 5. Rh1-e1 Kg4-f5 6. Kf2-f3 "
          "Kf5-g6 7. Kf3-f4 Kg6-f6 8. Bc1-b2+ "}},
        {"8/pp1p4/rrbQ4/kp1n4/1p6/8/P1N5/K7",
         {"1. Ka1-b2, 2. Kb2-c1, 3. Kc1-d2, 4. Kd2-e1, 5. Ke1-f2, 6. Kf2-g3, 7. Kg3-h4, 8. Kh4-g5, 9. Kg5-h6, "
          "10.Kh6-g7, 11.Kg7-h7, 12.Kh7-h6, 13.Kh6-g5, 14.Kg5-h4, 15.Kh4-g3, 16.Kg3-f2, 17.Kf2-e1, 18.Ke1-d2, "
          "19.Kd2-c1, 20.Kc1-b2, 21.Nc2-e1"}},
        {"8/3p1p1p/3p1p2/3p1B2/8/6pN/5pP1/3K1kbn",
         {"1. Nh3-f4 Bg1-h2 2. Bf5-h3 Kf1-g1 3. Nf4-e2+ Kg1-f1 4. Ne2-d4 Kf1-g1 5. Nd4-f3+ Kg1-f1 "}},
        {"3Q4/r1pP4/n3p3/BNprpbR1/4kbN1/1P3pP1/1nR2p2/5B1K", {"1. Qd8-f8 "}},
        {"4n3/4K3/3BpNp1/1R1bP3/pPPk1pr1/2R3pQ/2PPr2n/q4Bb1", {"1. Qh3-g2 Bd5:g2 2. Bd6-c5+ "}},
        {"8/3p4/1KBpk3/3p4/P4P2/5P2/1NPPNP2/8",
         {"1. Bc6:d5+ Ke6-f6 2. a4-a5 Kf6-f5 3. a5-a6 Kf5-g6 4. a6-a7 ",
          "1. Bc6:d5+ Ke6:d5 2. Ne2-d4 Kd5:d4 3. c2-c4 d6-d5 4. c4-c5 "}},
        {"8/4N3/3pn3/8/4k1K1/2Q2p2/b1p5/8",
         {"1.Qc3:c2+ Ke4-d4 2.Qc2:a2 f3-f2 3.Qa2:f2+", "1.Ne7-c6 Ke4-e5 2.Qc2:a2 Ne6-f4 3.Qa2-h2"}},
    };
    return table;
}

// Position-bound sort indications: placement -> (position placement -> White's move).
const std::map<std::string, std::map<std::string, std::string>>& PredefinedPositionSortIndications()
{
    static const std::map<std::string, std::map<std::string, std::string>> table = {
        {"8/3p1p1p/3p1p2/3p1B2/8/6pN/5pP1/3K1kbn",
         {
             {"8/8/8/8/3N1p2/6pB/3K1pP1/5kbn", "Nd4-e2"}, {"8/8/8/8/3N1p2/6pB/3K1pPb/5k1n", "Nd4-e2"},
             {"8/8/8/8/3N1p2/6pB/5pP1/3K1kbn", "Nd4-e2"}, {"8/8/8/8/3N1p2/6pB/5pPb/3K1k1n", "Nd4-e2"},
             {"8/8/8/8/3N4/6pB/3K1pP1/5kbn", "Nd4-f3"},   {"8/8/8/8/3N4/6pB/3K1pPb/5k1n", "Nd4-f3"},
             {"8/8/8/8/3N4/6pB/5pP1/3K1kbn", "Nd4-f3"},   {"8/8/8/8/3N4/6pB/5pPb/3K2kn", "Nd4-f3"},
             {"8/8/8/8/3p1p2/6pB/3KNpPb/5k1n", "Ne2:d4"}, {"8/8/8/8/3p1p2/6pB/4NpPb/3K1k1n", "Ne2:d4"},
             {"8/8/8/8/3p4/5NpB/3K1pP1/5kbn", "Nf3:d4"},  {"8/8/8/8/3p4/5NpB/3K1pPb/5k1n", "Nf3:d4"},
             {"8/8/8/8/3p4/5NpB/5pPb/3K1k1n", "Nf3:d4"},  {"8/8/8/8/5N2/6pB/3K1pP1/5kbn", "Nf4-e2"},
             {"8/8/8/8/5N2/6pB/3K1pPb/5k1n", "Nf4-e2"},   {"8/8/8/8/5N2/6pB/5pP1/3K1kbn", "Nf4-e2"},
             {"8/8/8/8/5N2/6pB/5pPb/3K1k1n", "Nf4-e2"},   {"8/8/8/8/5p1N/6pB/3K1pP1/5kbn", "Nh4-f3"},
             {"8/8/8/8/5p2/5NpB/3K1pP1/5kbn", "Nf3-d4"},  {"8/8/8/8/5p2/5NpB/3K1pPb/5k1n", "Nf3-d4"},
             {"8/8/8/8/5p2/5NpB/5pPb/3K1k1n", "Nf3-d4"},  {"8/8/8/8/5p2/6pB/3KNpPb/5k1n", "Ne2:f4"},
             {"8/8/8/8/5p2/6pB/4NpPb/3K1k1n", "Ne2:f4"},  {"8/8/8/8/7p/3p1NpB/3K1pPb/5k1n", "Kd2:d3"},
             {"8/8/8/8/8/3K1NpB/5pPb/5k1n", "Kd3-e3"},    {"8/8/8/8/8/3p2pB/4NpP1/3K1kbn", "Ne2-d4"},
             {"8/8/8/8/8/4KNpB/5pP1/5kbn", "Ke3-d2"},     {"8/8/8/8/8/5NpB/3K1pP1/5kbn", "Kd2-d3"},
             {"8/8/8/8/8/5NpB/3K1pPb/5k1n", "Kd2-d1"},    {"8/8/8/8/8/5NpB/5pPb/3K1k1n", "Kd1-d2"},
             {"8/8/8/8/8/6pB/3KNpP1/5kbn", "Ne2-d4"},     {"8/8/8/8/8/6pB/3KNpPb/5k1n", "Ne2-d4"},
             {"8/8/8/8/8/6pB/4NpP1/3K1kbn", "Ne2-d4"},    {"8/8/8/8/8/6pB/4NpPb/3K1k1n", "Ne2-d4"},
         }},
    };
    return table;
}

// A move list without its move numbers: a digit 1 to 9 at the start or after a blank, and what follows it up to
// and including the next "." or blank, are left out.
std::string StripMoveNumbers(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '1' && c <= '9' && (i == 0 || text[i - 1] == ' ')) {
            while (i < text.size() && text[i] != '.' && text[i] != ' ')
                ++i;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

int ApplyPredefinedVariants(TChessProblem& problem)
{
    if (problem.m_pRoot == nullptr)
        return 0;
    const std::string placement = problem.m_pRoot->GetFEN(true);
    int added = 0;
    try {
        const auto& variants = PredefinedVariants();
        if (const auto entry = variants.find(placement); entry != variants.end()) {
            int index = 0;
            for (const std::string& text : entry->second) {
                if (text.find(',') != std::string::npos) {
                    ParseSortIndications(problem.m_SortIndications, text);
                } else {
                    TVariant variant;
                    ParseVariantLine(variant,
                                     L"{Variant" + std::to_wstring(index) + L"}" + ToWide(StripMoveNumbers(text)),
                                     false);
                    AddVariantToSortIndications(problem.m_SortIndications, variant);
                    ++added;
                }
                ++index;
            }
        }
        const auto& bound = PredefinedPositionSortIndications();
        if (const auto entry = bound.find(placement); entry != bound.end()) {
            for (const auto& [position, move] : entry->second) {
                TSortIndicationItem item;
                ParseSortIndicationItem(item, move);
                item.m_sPosition = position;
                AddSortIndication(problem.m_SortIndications, item);
            }
        }
    } catch (...) {
        SolvingUi().ShowMessage(L"Error in predefined sort indications.",
                                SelectLanguageText(L"Błąd", L"Error", L"Помилка"), TMessageIcon::Information);
    }
    return added;
}

bool HasPredefinedSettings(const std::string& placement)
{
    return PredefinedAdditionalHeuristics().count(placement) != 0 || PredefinedVariants().count(placement) != 0 ||
           PredefinedPositionSortIndications().count(placement) != 0;
}

void InstallPredefinedSettingsService()
{
    TProblemServices services = ProblemServices();
    services.pfnHasPredefinedSettings = &HasPredefinedSettings;
    SetProblemServices(services);
}
