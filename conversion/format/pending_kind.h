#pragma once

// The kind of entry held back until its record is complete.
enum class PendingKind { None, Folder, Link };
