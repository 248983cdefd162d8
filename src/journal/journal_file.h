// The journal of a long count: one self-checking text line per finished part, on disk about
// one sync after the part ends, so that a crash loses only the parts in flight and the lines
// of the sync under way.
//
// Its lines (journal_lines.h), its reader (journal_reader.h) and its writer
// (journal_writer.h). A last line that is unterminated or fails its check is what a crash
// mid-write leaves: it is dropped with a warning. Any other bad line means the file is not a
// journal as written.
#pragma once

#include "journal/journal_lines.h"
#include "journal/journal_reader.h"
#include "journal/journal_writer.h"
