// Where the program may find and put things on this system: the XDG base
// folders, the user's desktop and documents (xdg-user-dirs), the temporary
// folder, the running executable and the install prefix (in place of the
// "Program Files" folder). Results carry no trailing '/', and are read from
// the environment at every call so that a changed HOME takes effect.
#pragma once
#include <string>

std::string HomeFolder();        // $HOME, else the password entry's home
std::string XdgDataHome();       // $XDG_DATA_HOME or ~/.local/share
std::string XdgConfigHome();     // $XDG_CONFIG_HOME or ~/.config
std::string TempFolder();        // $TMPDIR or /tmp
std::string DesktopFolder();     // XDG_DESKTOP_DIR or ~/Desktop
std::string DocumentsFolder();   // XDG_DOCUMENTS_DIR or ~/Documents
std::string PicturesFolder();    // XDG_PICTURES_DIR or ~/Pictures
std::string MusicFolder();       // XDG_MUSIC_DIR or ~/Music
std::string VideosFolder();      // XDG_VIDEOS_DIR or ~/Videos
std::string DownloadFolder();    // XDG_DOWNLOAD_DIR or ~/Downloads
std::string TemplatesFolder();   // XDG_TEMPLATES_DIR or ~/Templates
std::string PublicShareFolder(); // XDG_PUBLICSHARE_DIR or ~/Public
std::string XdgCacheHome();      // $XDG_CACHE_HOME or ~/.cache
std::string ExeFileName();       // full path of the running executable
std::string InstallPrefix();     // the build's install prefix
