/*
 * Turns a Windows-style search pattern into a sorted list of directory entries. FindFiles checks
 * the pattern, splits it into a folder and a last component, tests each name from readdir against
 * that component and asks statx for the details of the hits. Matching has two steps: Translate
 * makes tokens of the pattern, then Matcher tries them against the name and keeps the result for
 * each pair of positions. Sorting comes last because readdir promises no order.
 */
#include "OsDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "OsPath.h"

namespace os {
namespace {

// Pattern tokens after the Windows search's translation of "*", "?" and ".".
enum class Token : unsigned char { Literal, Star, DosStar, DosQm, DosDot };

struct PatternItem {
    Token token;
    char c;
};

// What a character means depends on the one after it. "*.*" becomes DosStar, DosDot, Star, and
// matches "x": DosStar takes the whole name, DosDot accepts the end, and Star takes nothing.
std::vector<PatternItem> Translate(const std::string& pattern) {
    std::vector<PatternItem> items;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
        if (c == '*')
            items.push_back({next == '.' ? Token::DosStar : Token::Star, c});
        else if (c == '?')
            items.push_back({Token::DosQm, c});
        else if (c == '.' && (next == '?' || next == '*' || next == '\0'))
            items.push_back({Token::DosDot, c});
        else
            items.push_back({Token::Literal, c});
    }
    return items;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Backtracking matcher for one name. It keeps a reference to the name, so the string must outlive
// it.
class Matcher {
public:
    Matcher(const std::string& name, std::vector<PatternItem> items)
        : m_Name(name),
          m_Items(std::move(items)),
          m_LastDot(name.rfind('.')),
          m_Memo((m_Items.size() + 1) * (name.size() + 1), kUnknown) {}

    // Position pi in the tokens against ni in the name. Compute only ever asks about pi + 1, so
    // the recursion ends and never re-enters a cell it is filling; the memo keeps patterns with
    // several stars from trying the same pair again.
    bool Match(size_t pi, size_t ni) {
        char& memo = m_Memo[pi * (m_Name.size() + 1) + ni];
        if (memo == kUnknown) memo = Compute(pi, ni) ? kYes : kNo;
        return memo == kYes;
    }

private:
    static constexpr char kUnknown = 0, kYes = 1, kNo = 2;

    bool Compute(size_t pi, size_t ni) {
        const size_t n = m_Name.size();
        if (pi == m_Items.size()) return ni == n;
        const PatternItem& item = m_Items[pi];
        switch (item.token) {
            case Token::Literal:
                return ni < n && Upper(m_Name[ni]) == Upper(item.c) && Match(pi + 1, ni + 1);
            case Token::Star:
                for (size_t k = ni; k <= n; ++k)
                    if (Match(pi + 1, k)) return true;
                return false;
            case Token::DosStar: {
                // Any run that stops short of the name's final dot (or the end when past it or there is
                // none).
                const size_t limit = m_LastDot != std::string::npos && m_LastDot >= ni ? m_LastDot : n;
                for (size_t k = ni; k <= limit; ++k)
                    if (Match(pi + 1, k)) return true;
                return false;
            }
            case Token::DosQm:
                if (ni == n || m_Name[ni] == '.') return Match(pi + 1, ni);
                return Match(pi + 1, ni + 1);
            case Token::DosDot:
                // The dot may be absent only at the end of the name, which is how "x.*" matches
                // "x".
                if (ni == n) return Match(pi + 1, ni);
                return m_Name[ni] == '.' && Match(pi + 1, ni + 1);
        }
        return false;
    }

    const std::string& m_Name;
    // Must stay declared before m_Memo, whose size is computed from this member after the
    // constructor argument has been moved away.
    std::vector<PatternItem> m_Items;
    size_t m_LastDot;
    std::vector<char> m_Memo;
};

bool IsValidPattern(const std::string& pattern) {
    if (pattern.empty()) return false;
    const size_t lastSeparator = pattern.find_last_of("/\\");
    for (size_t i = 0; i < pattern.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(pattern[i]);
        if (c < 0x20 || c == '<' || c == '>' || c == '"' || c == '|') return false;
        // A colon passes only as the second character after a letter, as in "C:".
        if (c == ':' && !(i == 1 && std::isalpha(static_cast<unsigned char>(pattern[0])))) return false;
        if ((c == '*' || c == '?') && lastSeparator != std::string::npos && i < lastSeparator) return false;
    }
    return true;
}

int64_t Seconds(const statx_timestamp& t) {
    return t.tv_sec;
}

bool WindowsOrder(const DirectoryEntry& a, const DirectoryEntry& b) {
    auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
    if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
    std::string ua = a.name, ub = b.name;
    for (char& c : ua) c = Upper(c);
    for (char& c : ub) c = Upper(c);
    if (ua != ub) return ua < ub;
    // Names that differ only in case compare equal above; the raw comparison gives them a fixed
    // order.
    return a.name < b.name;
}

}  // namespace

bool MatchWindowsWildcard(const std::string& name, const std::string& pattern) {
    Matcher matcher(name, Translate(pattern));
    return matcher.Match(0, 0);
}

FindResult FindFiles(const std::string& pattern, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    if (!IsValidPattern(pattern)) return FindResult::InvalidPath;
    std::string native = ToNativeSeparators(pattern);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    const size_t slash = native.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    const std::string namePattern = slash == std::string::npos ? native : native.substr(slash + 1);
    // A bare "/" leaves no name to search for.
    if (namePattern.empty()) return FindResult::NothingFound;

    folder = ResolvePath(folder);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return FindResult::NothingFound;
    const int dirHandle = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!MatchWindowsWildcard(name, namePattern)) continue;
        struct statx st {};
        // Looked up relative to the open folder and following links, so a link shows its target's
        // details and one that leads nowhere is left out.
        if (::statx(dirHandle, e->d_name, 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) continue;
        DirectoryEntry entry;
        entry.name = name;
        entry.directory = S_ISDIR(st.stx_mode);
        entry.readOnly = (st.stx_mode & S_IWUSR) == 0;
        entry.size = entry.directory ? 0 : st.stx_size;
        // Not every file system records a birth time; the mask tells whether it was filled in, and
        // the change time stands in when it was not.
        entry.created = Seconds((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime);
        entry.written = Seconds(st.stx_mtime);
        entry.accessed = Seconds(st.stx_atime);
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), WindowsOrder);
    return entries.empty() ? FindResult::NothingFound : FindResult::Found;
}

}  // namespace os
