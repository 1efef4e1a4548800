#pragma once

#include "field_value.h"
#include "output_stream.h"
#include "pending_kind.h"

// The bookmark page's fixed text. The writer holds nothing: the conversion
// decides what is written when.

// The content type line, the title and heading, and the top-level list.
void WritePageHead(OutputStream& stream);
// A folder heading that opens the folder's list, or an anchor; nothing for
// None. Lent values are escaped with kernels as they are written.
void WriteEntry(OutputStream& stream, PendingKind kind, const FieldValue& name, const FieldValue& url,
                const ScanKernels& kernels);
// Closes a folder's list, or the top-level list at the end of the page.
void WriteListEnd(OutputStream& stream);
