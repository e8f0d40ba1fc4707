// Characters, number and complex labels, and image objects sorted out of the candidates.
#pragma once

#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// Moves candidates of character size to the number-character lists (tested first) or the
// complex-character lists, and makes the character boxes again from their outlines.
void sortCandidatesIntoCharacters(AnalysisLists& lists, const AnalyzerParams& params);

// Whether a box passes the number-character or the complex-character test (one or two characters
// side by side).
bool isNumberCharacter(const TRectangle& box, const AnalyzerParams& params);
bool isComplexCharacter(const TRectangle& box, const AnalysisLists& lists, const AnalyzerParams& params);

// Removes characters whose outline lies wholly inside a candidate outline; compacts both lists.
void removeCharactersInsideCandidates(AnalysisLists& lists);

// The two label kinds united from their characters.
enum class LabelKind { Number, Complex };

// Unites neighbouring characters with each other, then characters with neighbouring candidates,
// and copies the remaining characters as labels of the kind.
void uniteCharactersIntoLabels(AnalysisLists& lists, const AnalyzerParams& params, LabelKind kind);

// Every remaining candidate becomes an image object: its outline when simple, else its hull.
void AnalyzePolygons(AnalysisLists& lists);

} // namespace analyzer
