#include "TestFonts.h"
#include <glob.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

// Every test program draws with fonts it chooses, never with whatever the
// machine happens to have: before the application starts, fontconfig is
// given a file of its own that names exactly the fonts of one font set,
// taken from the Debian packages scripts/deps.sh installs, with the rules
// those packages bring. TORVIMO_FONT_SET names the set (DejaVu alone when
// unset); TORVIMO_FONT_ROOT a folder the packages are unpacked in, in place
// of the machine's own (for trying a set without installing it).

namespace fs = std::filesystem;

namespace {

struct Package {
    const char* name;
    // Font files: globs below the root.
    std::vector<const char*> fonts;
    // The package's fontconfig rules as they stand in /etc/fonts/conf.d:
    // the name there (which orders them) and the file below the root.
    std::vector<std::pair<const char*, const char*>> rules;
};

const Package DejaVuCore{"fonts-dejavu-core",
                         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                          "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"},
                         {{"", "/etc/fonts/conf.avail/20-unhint-small-dejavu-*.conf"},
                          {"", "/etc/fonts/conf.avail/57-dejavu-*.conf"},
                          {"", "/etc/fonts/conf.avail/58-dejavu-lgc-*.conf"}}};
const Package Liberation{"fonts-liberation2", {"/usr/share/fonts/truetype/liberation2/*.ttf"}, {}};
const Package UrwBase35{"fonts-urw-base35",
                        {"/usr/share/fonts/opentype/urw-base35/*.otf", "/usr/share/fonts/type1/urw-base35/*.t1",
                         "/usr/share/fonts/type1/urw-base35/*.afm", "/usr/share/fonts/X11/Type1/C059-*.pfb",
                         "/usr/share/fonts/X11/Type1/D050000L.pfb", "/usr/share/fonts/X11/Type1/Nimbus*.pfb",
                         "/usr/share/fonts/X11/Type1/P052-*.pfb", "/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb",
                         "/usr/share/fonts/X11/Type1/URW*.pfb", "/usr/share/fonts/X11/Type1/Z003-*.pfb"},
                        {{"61-", "/usr/share/fontconfig/conf.avail/urw-*.conf"}}};
// Ghostscript's library depends on the URW fonts and recommends the Droid
// fallback face, which recommends Noto Mono; their rules are not enabled
// by default.
const Package DroidFallback{"fonts-droid-fallback", {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"}, {}};
const Package NotoMono{"fonts-noto-mono",
                       {"/usr/share/fonts/truetype/noto/NotoMono-Regular.ttf",
                        "/usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf",
                        "/usr/share/fonts/truetype/noto/NotoSansMono-Bold.ttf"},
                       {}};

const std::map<std::string, std::vector<const Package*>>& sets()
{
    static const std::map<std::string, std::vector<const Package*>> s{
        {"dejavu", {&DejaVuCore}},
        {"liberation", {&DejaVuCore, &Liberation}},
        {"urw", {&DejaVuCore, &UrwBase35}},
        {"ghostscript", {&DejaVuCore, &UrwBase35, &DroidFallback, &NotoMono}},
    };
    return s;
}

// fontconfig's own rules as Debian enables them (fontconfig-config), less
// the user's and the machine's local files.
const char* const GeneralRules[] = {
    "10-hinting-slight.conf", "10-scale-bitmap-fonts.conf", "10-yes-antialias.conf", "11-lcdfilter-default.conf",
    "20-unhint-small-vera.conf", "30-metric-aliases.conf", "40-nonlatin.conf", "45-generic.conf",
    "45-latin.conf", "48-spacing.conf", "49-sansserif.conf", "60-generic.conf",
    "60-latin.conf", "65-fonts-persian.conf", "65-nonlatin.conf", "69-unifont.conf",
    "70-no-bitmaps.conf", "80-delicious.conf", "90-synthetic.conf",
};

std::vector<std::string> matches(const std::string& pattern)
{
    std::vector<std::string> out;
    glob_t g{};
    if (::glob(pattern.c_str(), 0, nullptr, &g) == 0)
        for (size_t i = 0; i < g.gl_pathc; ++i)
            out.emplace_back(g.gl_pathv[i]);
    globfree(&g);
    return out;
}

// Ends the program before it starts: no test runs with fonts other than
// the set asked for. `made`: the folder begun for it, removed.
[[noreturn]] void refuse(const std::string& why, const fs::path& made = {})
{
    std::error_code ec;
    if (!made.empty())
        fs::remove_all(made, ec);
    std::fprintf(stderr, "Test fonts: %s\n", why.c_str());
    std::exit(2);
}

// The folder that holds the chosen set's fontconfig file, its links to the
// fonts and its cache; removed when the program ends.
struct FontFolder {
    std::string set;
    fs::path dir;

    FontFolder()
    {
        const char* chosen = std::getenv("TORVIMO_FONT_SET");
        set = chosen && *chosen ? chosen : "dejavu";
        const auto it = sets().find(set);
        if (it == sets().end())
            refuse("no font set \"" + set + "\" (TORVIMO_FONT_SET: dejavu, liberation, urw or ghostscript)");
        const char* rootEnv = std::getenv("TORVIMO_FONT_ROOT");
        const std::string root = rootEnv ? rootEnv : "";

        std::error_code ec;
        std::string tmpl = (fs::temp_directory_path(ec) / "torvimo-fonts-XXXXXX").string();
        if (ec || !::mkdtemp(tmpl.data()))
            refuse("no temporary folder for the font set");
        dir = tmpl;
        auto link = [&](const fs::path& file, const fs::path& as) {
            fs::create_directories(as.parent_path(), ec);
            if (!ec)
                fs::create_symlink(file, as, ec);
            if (ec)
                refuse(as.string() + " could not be made: " + ec.message(), dir);
        };

        for (const char* rule : GeneralRules) {
            const fs::path file = fs::path("/usr/share/fontconfig/conf.avail") / rule;
            if (fs::exists(file))
                link(file, dir / "conf.d" / rule);
        }
        int n = 0;
        for (const Package* p : it->second) {
            for (const char* pattern : p->fonts) {
                const std::vector<std::string> files = matches(root + pattern);
                if (files.empty())
                    refuse("the font set \"" + set + "\" needs " + root + pattern + " of the Debian package " +
                               p->name + ", which scripts/deps.sh installs",
                           dir);
                // One folder a pattern: the same file name in two of the
                // package's folders (its OpenType and Type 1 faces) stays twice.
                const fs::path to = dir / "fonts" / std::to_string(++n);
                for (const std::string& f : files)
                    link(f, to / fs::path(f).filename());
            }
            for (const auto& [prefix, pattern] : p->rules)
                for (const std::string& f : matches(root + pattern))
                    link(f, dir / "conf.d" / (std::string(prefix) + fs::path(f).filename().string()));
        }
        std::ofstream conf(dir / "fonts.conf");
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
             << "  <dir>" << (dir / "fonts").string() << "</dir>\n"
             << "  <cachedir>" << (dir / "cache").string() << "</cachedir>\n"
             << "  <include ignore_missing=\"yes\">" << (dir / "conf.d").string() << "</include>\n"
             << "</fontconfig>\n";
        conf.close();
        if (!conf)
            refuse("the fontconfig file could not be written in " + dir.string(), dir);
        ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    }
    ~FontFolder()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const FontFolder& folder()
{
    static const FontFolder f;
    return f;
}

// Before main, so before any application reads the fonts.
const bool chosen = (folder(), true);

}  // namespace

QString TestFontSet() { return QString::fromStdString(folder().set); }
