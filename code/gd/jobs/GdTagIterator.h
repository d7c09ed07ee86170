#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CGdEntity;
class CGdIdAdministration;

// The entities a script tag stands for: the tagged entity itself, or each member of the tagged script group
// in the group's order (a member that is a group yields the group entity; groups are not expanded further).
// The member list is copied when the iterator is made; the members' tags are looked up in Next, so an
// entity removed or untagged since then is skipped. No filtering: callers test category and liveness.
// A short-lived object on the caller's stack.
class CGdTagIterator {
public:
    explicit CGdTagIterator(const std::string& tag);

    // The next entity; null once the list is used up, again and again.
    CGdEntity* Next();

private:
    const CGdIdAdministration& m_Administration;
    std::vector<std::string> m_Tags;
    size_t m_Cursor = 0;
};
