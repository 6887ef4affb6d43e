// Links of problem descriptions: the segments of the database keys and web addresses, and which addresses the
// window may open.
#include <gtest/gtest.h>

#include "ui/models/description_links.h"

namespace {

struct TSegmentsCase {
    const wchar_t* m_description;
    std::vector<std::pair<std::wstring, bool>> m_segments; // text, is a link
};

TEST(DescriptionLinksTest, SplitsDescriptionsAtDatabaseKeys)
{
    const TSegmentsCase cases[] = {
        {L"P1234567", {{L"P1234567", true}}},
        {L"Source: P1234567, A42", {{L"Source: ", false}, {L"P1234567", true}, {L", ", false}, {L"A42", true}}},
        {L"p1234567", {}},                       // the one-letter keys are upper case only
        {L"yacpdb=123", {{L"yacpdb=123", true}}}, // the long key in any case
        {L"YACPDB=x", {}},
        {L"AP123", {}},                          // P follows a letter, A no digit
        {L"(P123)", {{L"(", false}, {L"P123", true}, {L")", false}}},
        {L"P12A34", {{L"P12", true}, {L"A34", true}}}, // the rest is searched as a text of its own
        {L"ends in P", {}},
        {L"ends in http:/", {}},
        {L"see http://host:8080/x", {{L"see ", false}, {L"http://host", true}, {L":8080/x", false}}},
        {L"abchttp://x.y/z", {}},
    };
    for (const TSegmentsCase& c : cases) {
        TDescriptionSegments segments;
        EXPECT_EQ(FindProblemDatabaseLinks(c.m_description, segments), !c.m_segments.empty()) << c.m_description;
        ASSERT_EQ(segments.size(), c.m_segments.size()) << c.m_description;
        std::wstring joined;
        for (size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].m_text, c.m_segments[i].first) << c.m_description;
            EXPECT_EQ(segments[i].IsLink(), c.m_segments[i].second) << c.m_description;
            joined += segments[i].m_text;
        }
        if (!segments.empty()) {
            EXPECT_EQ(joined, c.m_description);
        }
    }
}

TEST(DescriptionLinksTest, BuildsTheAddressOfEachKey)
{
    TDescriptionSegments segments;
    ASSERT_TRUE(FindProblemDatabaseLinks(L"P0012", segments));
    EXPECT_TRUE(segments[0].m_address.ends_with("PROBID='P0012'")) << segments[0].m_address;
    EXPECT_TRUE(segments[0].m_address.starts_with("https://"));

    TDescriptionSegments y, yacpdb;
    ASSERT_TRUE(FindProblemDatabaseLinks(L"Y123", y));
    ASSERT_TRUE(FindProblemDatabaseLinks(L"YACPDB=123", yacpdb));
    EXPECT_EQ(y[0].m_address, yacpdb[0].m_address);
    EXPECT_TRUE(y[0].m_address.ends_with("/?id=123"));

    TDescriptionSegments web;
    ASSERT_TRUE(FindProblemDatabaseLinks(L"HTTPS://Example.org/a?b=1", web));
    EXPECT_EQ(web[0].m_address, "HTTPS://Example.org/a?b=1"); // as written
}

TEST(DescriptionLinksTest, FirstWebLinkFallback)
{
    TDescriptionSegments segments;
    ASSERT_TRUE(FindFirstWebLink(L"abchttp://x.y/z", segments));
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].m_text, L"abc");
    EXPECT_EQ(segments[1].m_address, "http://x.y/z");

    segments.clear();
    ASSERT_TRUE(FindFirstWebLink(L"HTTPS://a HTTP://b", segments)); // the form without S first
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].m_text, L"HTTP://b");

    segments.clear();
    ASSERT_TRUE(FindFirstWebLink(L"x http://a\tb c", segments)); // only a blank ends it
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[1].m_text, L"http://a\tb");
    EXPECT_EQ(segments[2].m_text, L" c");

    segments.clear();
    EXPECT_FALSE(FindFirstWebLink(L"no address", segments));
    EXPECT_TRUE(segments.empty());
}

TEST(DescriptionLinksTest, OnlyWebAddressesAreOpened)
{
    EXPECT_TRUE(IsOpenableWebAddress("http://www.yacpdb.org/?id=1"));
    EXPECT_TRUE(IsOpenableWebAddress("HTTPS://a.b/c'd$(e)"));
    EXPECT_FALSE(IsOpenableWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(IsOpenableWebAddress("javascript:alert(1)"));
    EXPECT_FALSE(IsOpenableWebAddress("http://"));
    EXPECT_FALSE(IsOpenableWebAddress("http:///x"));
    EXPECT_FALSE(IsOpenableWebAddress("http://a\tb"));
    EXPECT_FALSE(IsOpenableWebAddress("http://a\nrm"));
}

} // namespace
