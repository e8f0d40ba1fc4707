// Characters, number and complex labels, and image objects sorted out of the candidates.
#pragma once

#include "quillanorentry/analyzer/outlinetracer.h"
#include "quillanorentry/analyzer/records.h"

namespace analyzer {

// Moves candidates of character size to the number-character lists (tested first) or the
// complex-character lists, and makes the character boxes again from their outlines. Given the page's
// dark mask, a solid blob of character size (the section of a handle or a sherd drawn beside it) is no
// character: type is drawn in strokes, which fill at most two thirds of a roundish box. Nor is a cross
// ending a section's line ("+", its corners empty), nor a reader's tick (one thin stroke bent at its foot,
// its long arm alone reaching the top).
void sortCandidatesIntoCharacters(AnalysisLists& lists, const AnalyzerParams& params,
                                  const DarkMask* mask = nullptr);

// Whether a box passes the number-character or the complex-character test (one or two characters
// side by side).
bool isNumberCharacter(const TRectangle& box, const AnalyzerParams& params);
bool isComplexCharacter(const TRectangle& box, const AnalysisLists& lists, const AnalyzerParams& params);

// Removes characters whose outline lies wholly inside a candidate outline; compacts both lists.
void removeCharactersInsideCandidates(AnalysisLists& lists);

// A scale bar with its numbers is neither figure nor label: a long, thin, straight candidate lying
// along the page's lines (its hull filling the smallest rectangle around it) with characters right
// above or below it. The bar and those characters (and small candidates there) leave their lists.
// With the page's levels, a bar whose ink reaches far less dark than its numbers' (a reader's pencil
// line under a number) is no scale bar.
void removeScaleBars(AnalysisLists& lists, const AnalyzerParams& params, const DarkMask* mask = nullptr,
                     const MaskDarkness* darkness = nullptr);

// Lines of type that are no number labels (running header, caption, body text, words of a scale):
// characters and candidates no taller than a number character (nor far wider than tall), chained side
// by side at word gaps and level with each other; a chain of four or more, or of three far wider than
// tall, leaves the lists whole. With the scan's mask, a line holding a word run together (a wide mark
// crossing strokes at a letter's pitch, no taller than half again the other items) is type however
// short: a heading "Haus 235:" in a coarse scan.
void removeTextLines(AnalysisLists& lists, const AnalyzerParams& params, const DarkMask* mask = nullptr);

// A mark whose rows cross a stroke at every letter's stem, five or more and one at least every five
// eighths of its height: the letters of a word run together in a coarse scan.
bool wordRunTogether(const TRectangle& box, const DarkMask& mask);

// The number labels of a page share one type size: a number character much taller than the page's
// middle one (half as tall again), or much wider (two and a half times), is a small figure of
// character size, a bead, a ring or a brooch, and goes back to the candidates.
void returnOversizedCharacters(AnalysisLists& lists);

// How far a mark's ink reaches from the paper: the mean darkness of the darkest quarter of the dark
// cells of its box over the middle darkness of its light cells (the paper round it).
Real inkReach(const TRectangle& box, const DarkMask& mask, const MaskDarkness& darkness);

// A reader's pencil beside a number (a tick) is no letter of it: on a grey or colour scan a number
// character beside one whose ink reaches far darker goes (printed type of one label shares its ink).
void dropPencilBesideNumbers(AnalysisLists& lists, const AnalyzerParams& params, const DarkMask& mask,
                             const MaskDarkness& darkness);

// The two label kinds united from their characters.
enum class LabelKind { Number, Complex };

// Unites neighbouring characters with each other, then characters with neighbouring candidates,
// and copies the remaining characters as labels of the kind. Neighbours stand side by side with their
// centres level or on one baseline; a candidate taller or lower than a character takes a neighbouring
// character in only when it is no larger than a character box and closer than a quarter of the
// character's height (a bracket's spacing), and a candidate of character height
// joins only when it is no wider than two characters and not half as tall again as the label, and,
// given the page's dark mask, not a solid ellipse (a bead's side view beside its number), nor a
// reader's tick.
void uniteCharactersIntoLabels(AnalysisLists& lists, const AnalyzerParams& params, LabelKind kind,
                               const DarkMask* mask = nullptr);

// A number label holds a digit, as tall as the page's numbers (the height most labels share): a label far
// lower (a cross or a tick ending the line of a section, a lone lower-case letter) numbers nothing and goes
// back to the candidates, to join the figure whose mark it is or go as a speck.
void returnLowLabels(AnalysisLists& lists);

// Every remaining candidate becomes an image object: its outline when simple, else its hull.
void AnalyzePolygons(AnalysisLists& lists);

} // namespace analyzer
