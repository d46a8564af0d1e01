#pragma once
// The links of a page shown in an HTML window, in order, each once, so a
// test can click them the way a user would.

#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>

#include <vector>

namespace tl::test {

inline void CollectLinks(const wxHtmlCell* cell, std::vector<wxHtmlLinkInfo>& links)
{
    for (; cell; cell = cell->GetNext()) {
        if (!cell->GetFirstChild()) {
            if (const wxHtmlLinkInfo* link = cell->GetLink()) {
                if (links.empty() || links.back().GetHref() != link->GetHref()) links.push_back(*link);
            }
        }
        CollectLinks(cell->GetFirstChild(), links);
    }
}

inline std::vector<wxHtmlLinkInfo> PageLinks(const wxHtmlWindow& html)
{
    std::vector<wxHtmlLinkInfo> links;
    CollectLinks(html.GetInternalRepresentation(), links);
    return links;
}

} // namespace tl::test
