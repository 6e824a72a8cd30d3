// The sheet's page in a real browser, headless Chromium: every image it
// shows loads, every link leads to a file of the sheet, and the page logs
// nothing to the console. Heavy for a test: one browser start, about a
// second of CPU, bounded by a timeout.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include <unistd.h>

#include "simhost/image/ImageFiles.h"
#include "tests/e2e/E2e.h"

namespace e2e {
namespace {

constexpr const char* CHROMIUM = "/usr/bin/chromium";
constexpr int BROWSER_SECONDS = 90;

// Run after the page has loaded: a line the test finds in the dumped DOM,
// and one console message that shows the console is being read.
constexpr const char* CHECK_SCRIPT = R"(<script>
window.addEventListener("load", () => {
  const images = Array.from(document.images);
  const broken = images.filter(i => !(i.complete && i.naturalWidth > 0))
                       .map(i => i.getAttribute("src"));
  const out = document.createElement("pre");
  out.id = "kx-check";
  out.textContent = "images " + images.length + " broken " + broken.length + ":" + broken.join(" ");
  document.body.appendChild(out);
  console.info("kx-check done");
});
</script>
)";

std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SheetInABrowser, EveryImageLoadsAndTheConsoleStaysQuiet) {
  ASSERT_TRUE(std::filesystem::exists(CHROMIUM))
      << CHROMIUM << " is missing: install the test packages (cmake/deps.sh test)";
  Scratch scratch;
  WritePng(Bottom(), scratch / "bottom.png");
  // A float top layer: the page shows a converted copy of it.
  ASSERT_TRUE(simhost::image::WriteExr(Top().AsView(), scratch / "top.exr").ok());
  const ProgramRun sheet =
      Simhost({"sheet", "--effect", EffectModule(), "--layer", scratch / "bottom.png", "--top",
               scratch / "top.exr", "--depth", "16", "--threads", "4", "-o", scratch / "sheet"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;

  const std::string html = Text(scratch / "sheet/index.html");
  const std::regex link("<a href=\"([^\"]+)\"");
  int links = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator();
       ++it, ++links) {
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch / ("sheet/" + (*it)[1].str())))
        << (*it)[1];
  }
  EXPECT_EQ(links, 36 + 7) << "each image, and each separator's heading";

  const std::size_t end = html.rfind("</body>");
  ASSERT_NE(end, std::string::npos);
  std::ofstream(scratch / "sheet/check.html")
      << html.substr(0, end) << CHECK_SCRIPT << html.substr(end);
  std::filesystem::create_directory(scratch / "profile");
  const std::string command =
      "timeout -k 5 " + std::to_string(BROWSER_SECONDS) + " " + CHROMIUM +
      " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking"
      " --disable-component-update --disable-sync --enable-logging=stderr --v=0" +
      (geteuid() == 0 ? " --no-sandbox" : "") +
      " --user-data-dir=" + ShellQuoted(scratch / "profile") + " --dump-dom " +
      ShellQuoted("file://" + scratch / "sheet/check.html");
  const ProgramRun browser = Shell(command);
  ASSERT_EQ(browser.status, 0) << browser.err;
  EXPECT_NE(browser.out.find("<pre id=\"kx-check\">images 36 broken 0:</pre>"), std::string::npos)
      << browser.out.substr(browser.out.find("kx-check"));

  std::size_t console = 0;
  std::istringstream lines(browser.err);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(":CONSOLE") == std::string::npos)
      continue;
    ++console;
    EXPECT_NE(line.find("\"kx-check done\""), std::string::npos) << "console: " << line;
  }
  EXPECT_EQ(console, 1u) << "the check's own message, nothing else:\n" << browser.err;
}

}  // namespace
}  // namespace e2e
