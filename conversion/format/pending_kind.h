#pragma once

// The kind of entry the page writer puts down (its template): none, a
// folder or a link. The conversion holds each entry back until its record
// is complete, hence the name.
enum class PendingKind { None, Folder, Link };
