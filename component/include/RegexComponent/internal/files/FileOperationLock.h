#pragma once

// The life of RegexComponent::FileOperationLock, the process-wide lock of the
// file operations (declared in RegularExpressionCustom.h). These two are the
// only code that makes or frees it.
namespace RegexComponent::internal {

// Creates the lock unless it exists. The package's load hook calls it, and
// so does every component constructor, for a component made while the lock
// is missing (in a program's static destructors, after the unload hook). Safe
// to call from several threads at once: they end up with one lock.
void CreateFileOperationLock();

// Destroys the lock and leaves the pointer null, so that code running after
// it sees no lock rather than a freed one. The package's unload hook calls
// it; no file operation may be running then.
void DestroyFileOperationLock();

}  // namespace RegexComponent::internal
