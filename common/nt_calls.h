// The few native calls the file steps' Windows layer acts through: a name
// opened or made relative to an open folder's handle (a single component:
// no path is walked, so nothing on the way can intervene), a rename within
// that folder that never replaces, a removal through a handle, and what a
// handle is. Each answers the system's status; DosError turns it into the
// error the Win32 calls would set.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "handles.h"

namespace ntcall {

using Status = LONG;  // NTSTATUS
constexpr Status kSuccess = 0;
bool Succeeded(Status status);
DWORD DosError(Status status);

// What a handle says of itself, without its volume (one query of the volume
// costs more than the rest of a call under Wine; a folder's items share its
// volume unless reached through a link, which the link rule refuses).
struct Info {
  DWORD attributes = 0;
  std::uint64_t number = 0;  // the file number on its volume
  std::uint64_t size = 0;
  std::uint64_t written = 0;  // last write time
};
Status Query(HANDLE handle, Info& info);

// The name the system gives what `handle` reached, from its volume's root
// ("\Games\a.txt"), as the folder holds it where the system can say.
Status ReachedName(HANDLE handle, std::wstring& name);

// The volume's serial number.
Status VolumeSerial(HANDLE handle, std::uint64_t& serial);

// Opens (disposition FILE_OPEN) or makes (FILE_CREATE) `name`, a single
// component, inside the folder `folder` is open on. Synchronous; `options`
// are added to FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT.
Status OpenIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
              ULONG options, winfile::Handle& opened);

// Renames what `item` is open on to `name` inside `folder`, never replacing.
Status RenameInto(HANDLE item, HANDLE folder, const std::wstring& name);

// Marks what `item` is open on for removal when its last handle closes.
Status MarkRemoved(HANDLE item);

// Sets the attributes of what `item` is open on, times left as they are.
Status SetAttributes(HANDLE item, DWORD attributes);

// Sets the last write time of what `item` is open on to `time`: the system
// then keeps it as set when the handle closes, where it would otherwise set
// the time of the last write again at the close.
Status PinWriteTime(HANDLE item, std::uint64_t time);

// Equal names as the file system compares them (letter case aside).
bool SameName(const std::wstring& a, const std::wstring& b);

}  // namespace ntcall
