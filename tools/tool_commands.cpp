/*
 * Ties the name of each subcommand to the function that runs it. The declarations give the table
 * the function addresses it needs without a header per command, and ToolCommands hands out the
 * finished table by reference. A row's Run takes the arguments that follow the name and gives back
 * the process exit code. ToolUsage serves the handlers as a shared way out, turning a usage text
 * into a message on stderr and an exit code.
 */
#include "tools/tool_commands.h"

#include <cstdio>

// One declaration and one table row per subcommand; the bodies live in
// tools/cmd_<name>.cpp.
int CmdFormat(const TToolArgs& args);
int CmdFonts(const TToolArgs& args);
int CmdStamp(const TToolArgs& args);
int CmdText(const TToolArgs& args);
// The table holds a single skins row, so every form of the command lands in this function, which
// must tell them apart by its arguments: "skins editor out" arrives as {"editor", "out"}, plain
// "skins out" as {"out"}.
int CmdSkins(const TToolArgs& args);
int CmdGallery(const TToolArgs& args);
int CmdLegStretch(const TToolArgs& args);
int CmdRmbg(const TToolArgs& args);
int CmdSysinfo(const TToolArgs& args);
int CmdJpegInfo(const TToolArgs& args);
int CmdDecode(const TToolArgs& args);
int CmdSize(const TToolArgs& args);
int CmdEncode(const TToolArgs& args);
int CmdJpegTurn(const TToolArgs& args);
int CmdRle(const TToolArgs& args);
int CmdLzh(const TToolArgs& args);
int CmdQfd(const TToolArgs& args);
int CmdGet(const TToolArgs& args);
int CmdCommand(const TToolArgs& args);
int CmdResources(const TToolArgs& args);
int CmdUpload(const TToolArgs& args);
int CmdResample(const TToolArgs& args);
int CmdTurn(const TToolArgs& args);
int CmdEffect(const TToolArgs& args);
int CmdEnhance(const TToolArgs& args);
int CmdPrintSize(const TToolArgs& args);
int CmdPartnerName(const TToolArgs& args);
int CmdOrderFolder(const TToolArgs& args);
int CmdPreview(const TToolArgs& args);
int CmdOrderName(const TToolArgs& args);
int CmdSounds(const TToolArgs& args);
int CmdSound(const TToolArgs& args);
int CmdTemplate(const TToolArgs& args);
int CmdFolders(const TToolArgs& args);
int CmdThumbs(const TToolArgs& args);
int CmdThumbCache(const TToolArgs& args);
int CmdBrowse(const TToolArgs& args);

// The table is built on the first call and lives until the program exits, so callers may keep the
// reference and pointers to its rows. Taking a function's address here makes its definition
// necessary: a row whose body is not linked in fails at link time, not when the command is run.
const std::vector<TToolCommand>& ToolCommands() {
  // Fields are filled by position as Name, Usage, Run. The first two are both strings, so swapping
  // them still compiles. Usage repeats the subcommand name because ToolUsage puts only the program
  // name in front.
  static const std::vector<TToolCommand> commands = {
      {"format", "format FILE", CmdFormat},
      {"fonts", "fonts FOLDER", CmdFonts},
      {"stamp", "stamp FILE [OUT.png]", CmdStamp},
      {"text", "text OUT.png TEXT [FONT [HEIGHT [ANGLE [ALIGN]]]]", CmdText},
      {"skins", "skins OUTDIR | skins editor OUTDIR | skins photos OUTDIR | skins dialogs OUTDIR | skins window OUTDIR | skins cursors OUTDIR", CmdSkins},
      {"gallery", "gallery OUTDIR", CmdGallery},
      {"sysinfo", "sysinfo [--hold SECONDS]", CmdSysinfo},
      {"jpeginfo", "jpeginfo FILE", CmdJpegInfo},
      {"decode", "decode IN OUT.png [--scale 1|2|4|8 | --exif-thumb]", CmdDecode},
      {"size", "size FILE", CmdSize},
      {"encode", "encode IN OUT.jpg --quality Q [--alpha]", CmdEncode},
      {"jpegturn", "jpegturn IN OUT N", CmdJpegTurn},
      {"rle", "rle pack|unpack IN OUT [MAX_BYTES]", CmdRle},
      {"lzh", "lzh pack|unpack IN OUT [MAX_BYTES]", CmdLzh},
      {"qfd", "qfd info FILE | qfd make-sample OUT | qfd roundtrip IN OUT | qfd render FILE OUT [--page N | --all] [--dpi D] [--small] [--dump PREFIX] | qfd view FILE OUT.png [--page N] [--size WxH] [--zoom P] [--select OBJ] | qfd thumb FILE OUT.png [--page N] [--max N] | qfd check FILE | qfd objects FILE", CmdQfd},
      {"get", "get URL OUT", CmdGet},
      {"upload", "upload URL FILE [NAME=VALUE ...]", CmdUpload},
      {"command", "command URL", CmdCommand},
      {"resources", "resources INDEX_URL [FOLDER]", CmdResources},
      {"resample", "resample IN OUT W H KIND", CmdResample},
      {"legstretch", "legstretch IN OUT TOP BOTTOM TARGET", CmdLegStretch},
      {"rmbg", "rmbg URL FOLDER IN OUT [png]", CmdRmbg},
      {"turn", "turn IN OUT N", CmdTurn},
      {"effect", "effect IN OUT NAME [ARGS]", CmdEffect},
      {"enhance", "enhance IN OUT MODE", CmdEnhance},
      {"printsize", "printsize ID|CODE [DPI]", CmdPrintSize},
      {"ordername", "ordername NAME [FIELD=VALUE ...]", CmdOrderName},
      {"sounds", "sounds OUTDIR", CmdSounds},
      {"sound", "sound INDEX", CmdSound},
      {"template", "template parse FILE|--resource NAME [--kind 2|3] [--unit U] | template thumbs FILE|--resource NAME OUTDIR",
       CmdTemplate},
      {"folders", "folders [ROOT] [--expand PATH]... [--png OUT.png]", CmdFolders},
      {"thumbs", "thumbs FOLDER OUTDIR [--size N] [--square] [--cache]", CmdThumbs},
      {"thumbcache", "thumbcache FILE", CmdThumbCache},
      {"partnername", "partnername PATH", CmdPartnerName},
      {"orderfolder", "orderfolder FOLDER [--dry-run]", CmdOrderFolder},
      {"preview", "preview PHOTO OUT.png [--size CODE] [--fit image|paper|noresize] [--border yes|ex|no] [--width MM] [--center X,Y] [--date] [--side N] [--cmyd C,M,Y,D]",
       CmdPreview},
      {"browse", "browse FOLDER [--thumb N] [--order] [--png OUT]", CmdBrowse},
  };
  return commands;
}

// Returning the code lets a handler print and leave in one statement: return ToolUsage("size
// FILE") shows "usage: brevano-tool size FILE" and ends with 2. The text must not be null, since
// it goes straight to %s.
int ToolUsage(const char* usage) {
  std::fprintf(stderr, "usage: brevano-tool %s\n", usage);
  return 2;
}
