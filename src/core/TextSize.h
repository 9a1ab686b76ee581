// The size of the fixed text buffers: file names, value texts, words and
// messages are cut at TEXT_SIZE - 1 characters.
#ifndef VORLANE_CORE_TEXTSIZE_H
#define VORLANE_CORE_TEXTSIZE_H

constexpr int TEXT_SIZE = 320;

#endif
