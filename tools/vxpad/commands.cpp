/*
 * Holds vxpad's command table and the option helpers the pad commands share. Commands() pairs each
 * command name with a one-line summary, its full help text, the options it accepts and the Run
 * function that carries it out. The help texts are joined from adjacent string literals at compile
 * time, with PAD_OPTIONS_HELP spliced into those of the commands that take --pad and --ports.
 * PadOptions appends those two options to a command's own list, and PortList and PadIndex read
 * them back inside the Run functions, so option names in the table, the help and the Run code have
 * to agree.
 */
#include "commands.h"

#include <cstdlib>

namespace vxtool {

namespace {

// Expands to adjacent literals, so placing it between two literals makes one string; kListHelp
// writes --ports out by hand because list is given no --pad.
#define PAD_OPTIONS_HELP                                                                 \
  "  --pad N        the pad to use, as numbered by \"vxpad list\" (default 0)\n"        \
  "  --ports LIST   where to look for pads (see \"vxpad --help\"); default: the\n"      \
  "                 environment variable VXPAD_PORTS, else USB pads only\n"

// list's table entry names only ports, matching this text.
const char kListHelp[] =
    "usage: vxpad list [--ports LIST]\n"
    "\n"
    "Searches for pads and prints one line per pad: index, model number and\n"
    "family, serial number, firmware version, connection and port or address.\n"
    "\n"
    "  --ports LIST   where to look for pads (see \"vxpad --help\"); default: the\n"
    "                 environment variable VXPAD_PORTS, else USB pads only\n";

// The no-erase opening described here is RunInfo's OpenPad(index, false).
const char kInfoHelp[] =
    "usage: vxpad info [--pad N] [--ports LIST]\n"
    "\n"
    "Prints what the pad list says about one pad (model, serial number,\n"
    "firmware, connection, capabilities), then opens it without erasing its\n"
    "display and adds the display size and resolution.\n"
    "\n" PAD_OPTIONS_HELP;

// The --x/--y rule here mirrors RunText: placement is decided by whether either option is present,
// and a missing one counts as 0.
const char kTextHelp[] =
    "usage: vxpad text [--pad N] [--ports LIST] [--font NAME] [--size S]\n"
    "                  [--x X --y Y] TEXT...\n"
    "\n"
    "Erases the pad's display and shows TEXT (several arguments are joined with\n"
    "spaces). Without --x/--y the text is centred on the display; with them its\n"
    "top-left corner is at (X, Y) in display pixels.\n"
    "\n" PAD_OPTIONS_HELP
    "  --font NAME    font face (default \"Arial\")\n"
    "  --size S       font height in pixels, 12 to 200 (default 40; 20 on Varen\n"
    "                 and Quil pads)\n"
    "  --x X, --y Y   position of the text (0 when only the other is given)\n";

// --text, --text-x and --text-y are not read in RunImage itself; it passes the arguments on to
// ShowCaption, and image's entry in Commands lists them.
const char kImageHelp[] =
    "usage: vxpad image [--pad N] [--ports LIST] [--x X --y Y]\n"
    "                   [--text TEXT [--text-x X --text-y Y] [--font NAME] [--size S]] FILE|URL\n"
    "\n"
    "Erases the pad's display and shows an image file (PNG, JPEG, BMP, GIF,\n"
    "TIFF) or an image downloaded from an http:// or https:// URL, with its\n"
    "top-left corner at (X, Y) (default 0, 0).\n"
    "\n" PAD_OPTIONS_HELP
    "  --x X, --y Y   position of the image in display pixels\n"
    "  --text TEXT    also show TEXT, with its top-left corner at (--text-x,\n"
    "                 --text-y) (default 20, 20), in --font/--size\n"
    "  --font NAME, --size S   font of --text, as for \"vxpad text\"\n"
    "\n"
    "Each run of the command starts from an erased display: the library never\n"
    "shows what an earlier program left in the pad's memories. Use --text to\n"
    "put a caption beside the picture.\n";

// The --interval range in RunStandby is 100 to 300000 with several files and 0 to 300000 with one;
// this text and that code change together.
const char kStandbyHelp[] =
    "usage: vxpad standby [--pad N] [--ports LIST] [--interval MS] FILE...\n"
    "\n"
    "Sets what the pad shows when no application drives it. One FILE: the\n"
    "standby image (with --interval it also runs as a one-slide show on the\n"
    "pads that show slides). Several FILEs: a slideshow, one image per image\n"
    "store from the standby store on, each shown for MS milliseconds.\n"
    "\n" PAD_OPTIONS_HELP
    "  --interval MS  time of each slide, 100 to 300000 (default 5000 for a\n"
    "                 slideshow; none for one image)\n"
    "\n"
    "The stores used are write-protected on the pad, so that other programs\n"
    "leave them alone.\n";

// The columns described are the kFullSize, kProtected and kHoldsImage bits and owner string that
// RunStores prints.
const char kStoresHelp[] =
    "usage: vxpad stores [--pad N] [--ports LIST]\n"
    "\n"
    "Lists the pad's image stores: their size (full display memory or one\n"
    "screen), whether they are write-protected, whether the pad holds an image\n"
    "in them, and the application VXPadStores.ini gives them to.\n"
    "\n" PAD_OPTIONS_HELP;

// The --page and --scale ranges repeat the limits RunPdf passes to args.Int and args.Number: 1 to
// 100000 and 0.01 to 20.
const char kPdfHelp[] =
    "usage: vxpad pdf [--pad N] [--ports LIST] [--page N] [--scale S]\n"
    "                 [--x X --y Y] [--text TEXT [--text-x X --text-y Y] [--font NAME] [--size S]]\n"
    "                 FILE|URL\n"
    "\n"
    "Erases the pad's display and shows one page of a PDF document (a file or an\n"
    "http:// or https:// URL) with its top-left corner at (X, Y) (default 0, 0).\n"
    "Without --scale the page is made to fit the display. Needs the PDF\n"
    "component libVXPdfLib18.so next to libVXPadLib.so (or in the folder named\n"
    "by the environment variable VXPAD_PDF_DIR).\n"
    "\n" PAD_OPTIONS_HELP
    "  --page N       the page to show, from 1 (default 1)\n"
    "  --scale S      size relative to the display's resolution (1: the page's\n"
    "                 real size on the display), 0.01 to 20\n"
    "  --x X, --y Y   position of the page in display pixels\n"
    "  --text TEXT    also show TEXT, with its top-left corner at (--text-x,\n"
    "                 --text-y) (default 20, 20), in --font/--size\n"
    "  --font NAME, --size S   font of --text, as for \"vxpad text\"\n"
    "\n"
    "Each run of the command starts from an erased display: the library never\n"
    "shows what an earlier program left in the pad's memories. Use --text to\n"
    "put a caption beside the picture.\n";

// The --timeout and --idle defaults stated here, 60 and 2, are the ones RunSign passes to
// args.Seconds; the confirmation wordings quoted are the strings CaptureSignature stores in
// confirmedBy. --no-buttons is the one entry in the table built with a second field, false.
const char kSignHelp[] =
    "usage: vxpad sign [--pad N] [--ports LIST] --out FILE [--out FILE...]\n"
    "                  [--format png|tif|bmp|jpg|gif] [--timeout S] [--idle S]\n"
    "                  [--prompt TEXT] [--font NAME] [--size S] [--pen-width W]\n"
    "                  [--no-buttons]\n"
    "\n"
    "Captures one signature. The prompt (if any) is shown in a band at the top of\n"
    "the display; OK, Retry and Cancel buttons fill a band along the bottom (a\n"
    "sixth of the display, at least 40 pixels, in three equal cells from the\n"
    "left); the rest is the signature window. While the\n"
    "signer writes, a status line on stderr shows the points received and the\n"
    "seconds elapsed. The signature is confirmed\n"
    "  - when the pen has been lifted for --idle seconds after the last point,\n"
    "  - when Enter is pressed or OK is tapped on the pad (once at least one point\n"
    "    has arrived), or\n"
    "  - when --timeout seconds have passed and points have arrived.\n"
    "Retry on the pad wipes the signature and starts again. Cancel on the pad,\n"
    "no point by the timeout, or Ctrl-C cancel the capture, and\n"
    "vxpad exits with an error. The buttons answer during the capture only on pads\n"
    "whose firmware reports the pen outside the signature window as signing data;\n"
    "others report it as touch data, which the library ignores while a signature\n"
    "is captured, and are finished from the keyboard or by lifting the pen. After confirming it writes the image to every\n"
    "--out FILE, and next to the first one FILE-stem.sigdata (the library's\n"
    "SignData container) and FILE-stem.iso (an ISO/IEC 19794-7 signature record\n"
    "with the device description), then prints the number of points, what\n"
    "confirmed (\"confirmed by: OK on the pad\", \"Enter\", \"pen lifted\" or\n"
    "\"timeout\") and the files written.\n"
    "\n" PAD_OPTIONS_HELP
    "  --out FILE     image file to write; may be given more than once\n"
    "  --format F     image format for every --out: png, tif, bmp, jpg or gif\n"
    "                 (default: from each file's extension)\n"
    "  --timeout S    seconds to wait in all, 0 for no limit (default 60)\n"
    "  --idle S       seconds without new points that confirm, 0 to confirm only\n"
    "                 by Enter or timeout (default 2)\n"
    "  --prompt TEXT  text shown above the signature window\n"
    "  --font NAME, --size S   font of the prompt (as for \"vxpad text\")\n"
    "  --pen-width W  stroke width in image pixels; 0 (default) lets the width and\n"
    "                 shade follow the pen pressure\n"
    "  --no-buttons   no OK / Retry / Cancel buttons: the window reaches the bottom\n";

// inspect's table entry has an empty option list, so not even --pad or --ports belong to it.
const char kInspectHelp[] =
    "usage: vxpad inspect FILE\n"
    "\n"
    "Prints what a .sigdata (SignData container) or .iso (ISO/IEC 19794-7\n"
    "signature record) file holds: header fields, channels, the number of points\n"
    "and the first samples. Needs no pad.\n";

}  // namespace

// Takes the command's own options by value and appends pad and ports last; info and stores call it
// with no argument and get just those two.
std::vector<OptionDef> PadOptions(std::vector<OptionDef> more) {
  more.push_back({"pad"});
  more.push_back({"ports"});
  return more;
}

// --ports wins over VXPAD_PORTS; with neither the result is the empty string, which the help
// describes as USB pads only.
std::string PortList(const Arguments& args) {
  if (args.Has("ports")) return args.Text("ports");
  const char* env = std::getenv("VXPAD_PORTS");
  return env ? env : "";
}

// Default 0 and accepted only in 0 to 255, whatever number of pads the search finds.
int PadIndex(const Arguments& args) { return args.Int("pad", 0, 0, 255); }

const std::vector<Command>& Commands() {
  // A function-local static: the table, and the option vectors PadOptions builds for it, are made
  // once on the first call, and the returned reference stays valid afterwards.
  static const std::vector<Command> kCommands = {
      {"list", "list the pads found", kListHelp, {{"ports"}}, RunList},
      {"info", "show one pad's details", kInfoHelp, PadOptions(), RunInfo},
      {"text", "show text on a pad", kTextHelp, PadOptions({{"font"}, {"size"}, {"x"}, {"y"}}), RunText},
      {"image", "show an image file or URL on a pad", kImageHelp, PadOptions({{"x"}, {"y"}, {"text"}, {"text-x"}, {"text-y"}, {"font"}, {"size"}}), RunImage},
      {"pdf", "show a page of a PDF document on a pad", kPdfHelp,
       PadOptions({{"page"}, {"scale"}, {"x"}, {"y"}, {"text"}, {"text-x"}, {"text-y"}, {"font"}, {"size"}}), RunPdf},
      {"sign", "capture a signature and save it", kSignHelp,
       PadOptions({{"out"}, {"format"}, {"timeout"}, {"idle"}, {"prompt"}, {"font"}, {"size"}, {"pen-width"},
                   {"no-buttons", false}}),
       RunSign},
      {"standby", "set the pad's standby image or slideshow", kStandbyHelp, PadOptions({{"interval"}}),
       RunStandby},
      {"stores", "list the pad's image stores", kStoresHelp, PadOptions(), RunStores},
      {"inspect", "describe a .sigdata or .iso file", kInspectHelp, {}, RunInspect},
  };
  return kCommands;
}

}  // namespace vxtool
