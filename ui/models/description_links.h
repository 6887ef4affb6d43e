// Links in problem descriptions: problem numbers of the public chess-problem databases ("YACPDB=123", "P1234567",
// "A42", ...) and web addresses become link segments carrying the address they open. Pure text processing: the
// window draws the segments, and opens an address only when IsOpenableWebAddress accepts it.
#pragma once

#include <string>
#include <vector>

struct TDescriptionSegment {
    std::wstring m_text;     // the characters of the description, as written
    std::string m_address;   // UTF-8; empty for plain text
    std::wstring m_fullText; // the unshortened text when the window shortened the segment; empty here
    bool IsLink() const { return !m_address.empty(); }
};
using TDescriptionSegments = std::vector<TDescriptionSegment>;

TDescriptionSegment MakeDescriptionSegment(const std::wstring& text, const std::string& address,
                                           const std::wstring& fullText);

// Appends the segments of the description to the (empty) list: plain texts and links in order, joining to the
// description. True when at least one key was found; otherwise the list stays empty.
bool FindProblemDatabaseLinks(const std::wstring& description, TDescriptionSegments& segments);
// The fallback: the first "http://" address (or, only when there is none, the first "https://") up to the next
// blank becomes the one link; up to three segments. False (nothing appended) when there is no address.
bool FindFirstWebLink(const std::wstring& description, TDescriptionSegments& segments);

// Whether an address may be handed to the browser: an "http://" or "https://" address (any letter case) with a
// host, without blanks or control characters. Descriptions come from collection files of any origin, so nothing
// else is ever opened, and an address is always handed over as one argument, never through a shell.
bool IsOpenableWebAddress(const std::string& address);
