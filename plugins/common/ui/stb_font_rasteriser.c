/* The font rasteriser and rectangle packer behind ImGui's font atlas. The packaged ImGui library
 * is built against these exact headers and leaves their functions undefined; compiling them here
 * keeps the plug-in free of an stb shared library. The packer must come first: the rasteriser
 * then packs with it instead of its own fallback, so the rectangle layout matches ImGui's. */
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
