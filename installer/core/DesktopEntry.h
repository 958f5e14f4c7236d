#pragma once
// The freedesktop menu entry written beside the .lnk so the desktop's menu shows it.
#include <string>

namespace inst {

// What a shortcut's target is, which decides how the menu entry starts it.
enum class TargetKind {
  Program,   // an executable regular file: run it in its folder
  Document,  // any other absolute path: open it with the desktop's opener
  Url,       // a URL (mailto:, http:) or any other text: open it with the desktop's opener
};

// Looks at the file system for an absolute target; anything else is a Url.
TargetKind ClassifyTarget(const std::string& target);

struct MenuEntry {
  std::string Name;        // empty: the target's file name
  std::string Target;
  std::string WorkingDir;  // a program's folder
  TargetKind Kind = TargetKind::Url;
  std::string Icon;        // an absolute path; empty: none
  std::string Categories;  // as the script writes it; left out unless a valid list
  std::string Comment;     // the tooltip; empty: none
};

// The last line of every entry the installer writes: a file of that name without it is the
// user's own, which a reinstall keeps.
inline constexpr const char* kOwnEntryMark = "X-Klossbana-Installer=true";

// Always Type=Application, since GLib's menus load no other type: a program gets Path (its
// folder), an Exec that starts it there by name through sh, and StartupWMClass; a document or
// URL is handed to xdg-open. No Exec holds a '%', which menus read in different ways. Name and
// Comment lose the control characters the format cannot escape; a Comment that only repeats the name is left
// out, and so is an icon path the entry cannot hold. The target and its folder must be ones
// it can hold (EntryCanHold): checked by the caller, which has to tell the user.
std::string DesktopEntryText(const MenuEntry& entry);

// True when a path or text can stand in an entry as it is: valid UTF-8, with no control
// character but tab, line feed and carriage return (the format's escapes). A desktop reads
// any other entry as broken, or half: GLib lists one with a Latin-1 Exec it cannot start.
bool EntryCanHold(const std::string& text);

// One argument quoted for an Exec line (always double-quoted, with the reserved
// characters escaped), then escaped again as a desktop-file string value.
std::string QuoteExecArgument(const std::string& arg);

// The Categories value to write ("Game;ArcadeGame;"), or empty when the script's text is
// no list of registered categories (or X- extensions), which the validators would refuse.
std::string CategoryList(const std::string& text);

// The window class a program's window carries by default (its file name), or empty when
// that name holds what a window class cannot carry as plain text.
std::string WindowClassOf(const std::string& program);

}  // namespace inst
