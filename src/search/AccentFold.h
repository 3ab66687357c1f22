#pragma once

// The fold a search that ignores accents compares texts by. Each character
// loses its accents (canonical decomposition, with the non-spacing marks left
// out) and its case (case folding); ß reads ss, æ ae, œ oe, ø o and ł l; the
// apostrophe-like characters ’ ‘ ´ ` all read '. Italian often writes an
// accented vowel as the vowel and an apostrophe ("perche'", "E'"), so an
// apostrophe that follows a, e, i, o or u and ends a word (nothing after it,
// or anything but a letter or a digit) is left out: "caffe'" reads "caffe",
// while "l'età" reads "l'eta".
//
// "%" and "_" are kept, so a whole Like pattern can be folded: in "%perche'%"
// the closing "%" ends the word, and the pattern reads "%perche%". A byte that
// is not part of valid UTF-8 is kept as it is.

#include <string>
#include <string_view>

namespace ondiva::search {

std::string foldAccents(std::string_view utf8);
// The same into out, replacing what it held; its room is kept from one call to
// the next, for folding every value of a table.
void foldAccents(std::string_view utf8, std::string& out);

} // namespace ondiva::search
