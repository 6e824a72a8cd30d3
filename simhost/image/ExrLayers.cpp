// Which of an OpenEXR file's channels make the host's pixels. A channel
// "diffuse.R" is channel R of the layer "diffuse" (the last dot splits);
// "R" is of the unnamed layer. Colour comes from R, G and B, or from Y
// (luminance, read as grey) where a layer has none of them; alpha from A.
// Other channels (Z, ...) are ignored. The unnamed layer is read when it
// has any of these; otherwise the only named layer that has any, unless
// the reader names one.
#include <algorithm>
#include <map>
#include <set>

#include "simhost/image/Codecs.h"

namespace simhost::image {
namespace {

constexpr const char* COLOUR_NAMES[] = {"R", "G", "B", "Y", "A"};

bool IsColour(const std::string& name) {
  return std::find_if(std::begin(COLOUR_NAMES), std::end(COLOUR_NAMES),
                      [&](const char* c) { return name == c; }) != std::end(COLOUR_NAMES);
}

std::string Joined(const std::vector<std::string>& names, std::size_t most) {
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < most; ++i)
    text += (i ? ", " : "") + names[i];
  if (names.size() > most)
    text += " and " + std::to_string(names.size() - most) + " more";
  return text;
}

}  // namespace

std::string ChooseExrChannels(const std::vector<std::string>& names, const ReadOptions& options,
                              ExrChannels& chosen) {
  // Each layer's colour channels; layers in the order of their names.
  std::map<std::string, std::set<std::string>> layers;
  for (const std::string& name : names) {
    const std::size_t dot = name.rfind('.');
    const std::string layer = dot == std::string::npos ? "" : name.substr(0, dot);
    const std::string channel = dot == std::string::npos ? name : name.substr(dot + 1);
    if (IsColour(channel))
      layers[layer].insert(channel);
  }
  std::vector<std::string> named;
  for (const auto& [layer, channels] : layers) {
    if (!layer.empty())
      named.push_back(layer);
  }
  std::string layer;
  if (!options.layer.empty()) {
    if (!layers.count(options.layer)) {
      return "OpenEXR without a layer '" + options.layer + "' of colour channels; its layers are " +
             (named.empty() ? "none (its channels are unnamed)" : Joined(named, 20));
    }
    layer = options.layer;
  } else if (!layers.count("")) {
    if (named.empty()) {
      return "OpenEXR without colour channels (R, G, B, Y or A); its channels are " +
             (names.empty() ? "none" : Joined(names, 20));
    }
    if (named.size() > 1) {
      return "OpenEXR of " + std::to_string(named.size()) + " layers, " + Joined(named, 20) +
             ": choose one" +
             (options.layer_option.empty() ? "" : " with " + options.layer_option + " NAME");
    }
    layer = named.front();
  }
  const std::set<std::string>& channels = layers[layer];
  chosen.prefix = layer.empty() ? "" : layer + ".";
  chosen.rgb = channels.count("R") || channels.count("G") || channels.count("B");
  chosen.grey = !chosen.rgb && channels.count("Y");
  chosen.alpha = channels.count("A") != 0;
  return {};
}

}  // namespace simhost::image
