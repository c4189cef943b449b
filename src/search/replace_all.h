#pragma once

#include "search_engine.h"

#include <functional>

class BusyMode;

// Replace all's loop over the region: every hit of the find text is replaced by the
// replacement, one after the other, exactly as repeating "replace the current hit, then
// search the next" would do it (the same text, count, selections and search state), but
// in time proportional to the region: the hits and the new text are worked out in one
// pass over each document's buffer and written back in a few large edits, one undo step
// per document.
//
// It starts from the state the Find window set up (StartPos, Wrapped and the current
// selection of Txt1, which is replaced first when it is not empty). Between steps
// events are let through through busy mode; when `stillShown` then answers false the
// run stops as the step-by-step loop would: the replacements made so far are in the
// text and the next hit is selected. The replacement must fit every document the run
// can reach (see replacementFits).
namespace ReplaceAll {

qint64 Run(SearchEngine &engine,
           const SearchQuery &query,
           const SearchText &replacement,
           BusyMode &busy,
           const std::function<bool()> &stillShown);

// Whether every document the run can reach holds the replacement in its encoding.
bool replacementFits(SearchEngine &engine, const SearchQuery &query, const SearchText &replacement);

} // namespace ReplaceAll
