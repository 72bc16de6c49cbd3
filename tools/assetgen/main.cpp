// kelvara-assets: writes the default asset pack and lets asset makers look into and
// check the files the scene loads.
//
//   kelvara-assets generate DIR
//   kelvara-assets inspect [--json] FILE [--pose CLIP FRAME]
//   kelvara-assets validate DIR
//   kelvara-assets render DIR OUTDIR      (PNG renders and a contact sheet)
//
// Reading is done by the system's own readers (see inspect.h); writing by ours.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "pack.h"
#include "tool_commands.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: kelvara-assets generate DIR\n"
               "       kelvara-assets inspect [--json] FILE [--pose CLIP FRAME]\n"
               "       kelvara-assets validate DIR\n"
               "       kelvara-assets render DIR OUTDIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  if (cmd == "generate" && argc == 3) {
    kv::assetgen::GeneratedPack r;
    std::string error;
    if (!kv::assetgen::GeneratePack(argv[2], kv::assetgen::DefaultFontPath(), &r, &error)) {
      std::fprintf(stderr, "kelvara-assets: %s\n", error.c_str());
      return 1;
    }
    std::printf("wrote %zu files into %s\n", r.files.size(), argv[2]);
    return 0;
  }
  if (cmd == "inspect") return kv::assetgen::InspectCommand(argc - 2, argv + 2);
  if (cmd == "validate" && argc == 3) return kv::assetgen::ValidateCommand(argv[2]);
  if (cmd == "render" && argc == 4) return kv::assetgen::RenderCommand(argv[2], argv[3]);
  return Usage();
}
