// File services on top of the DOS-like file layer: existence, counting lines
// and matching files, copying, deleting by mask, date and size as text.
//
// Names are paths with "/" as separator, relative ones taken in the current
// directory, found whatever their case (host/dos_files.h). Masks are DOS
// wildcard masks, optionally after a directory ("work/*.hdr").
#pragma once

#include <string>

// True when the file opens for reading and writing, as the program opens
// its files; a directory or a read-only file gives false.
bool File_exists(const std::string& name);

// Lines as text reading finds them: CR LF or LF ends a line, a last line
// without line end counts, a Ctrl-Z byte ends the text; 0 when unreadable.
long Count_lines(const std::string& name);

// Plain files matching the mask; directories, hidden files and links are
// not counted.
long Count_files(const std::string& mask);

// Deletes the plain files in directory that match the mask, coming back to
// the current directory; a directory that cannot be entered stops the
// program.
void Delete_files(const std::string& directory, const std::string& mask);

// Copies source over destination byte for byte through a 16,000-byte buffer;
// 0, or the errno of the failure. The old destination stays whole until the
// copy is complete.
int Copy_file(const std::string& source, const std::string& destination);
// The same, and the copy keeps the source's modification time: a packet's
// date is the day it was made, not the day it was stored.
int Copy_file_keeping_date(const std::string& source, const std::string& destination);

// A failed file operation as the screen tells it: "No room on the disk for "
// + what when the disk (or a size bound) took no more, else failed + ": " +
// the system's reason.
std::string Failure_text(const std::string& failed, const std::string& what, int error);

// The file's modification day as "5.3.1999" in local time; empty when there
// is no such file.
std::string File_date_text(const std::string& name);

// The file's size in decimal bytes; "0" when it cannot be opened.
std::string File_size_text(const std::string& name);
