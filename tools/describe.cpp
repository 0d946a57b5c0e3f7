// vantorix_describe: writes the recognition file and the location file that a payload needs for
// one Arduino release, from a folder that holds that release as it ships.
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <zip.h>
#include <string>
#include <vector>

#include "platform/archive_open.h"
#include "recognize/recognize.h"
#include "tools/payload_list.h"

static const char usage[] =
    "usage: vantorix_describe <arduino folder> <version name> [<payload list>] [--out DIR]\n"
    "       vantorix_describe --check <payload list> <version name>\n";

// The editor's jar, and the two of its classes that tell one release from another.
static const char jar_path[] = "lib/pde.jar";
static const char *const described_classes[] = {"processing/app/Base.class", "processing/app/Editor.class"};

// Files and directories of the Arduino 1.x layouts; the folder's own are its recognition lines.
static const char *const landmark_files[] = {
    "arduino.exe",        "revisions.txt",   "rxtxSerial.dll",
    "cygwin1.dll",        "lib/pde.jar",     "lib/core.jar",
    "lib/arduino-core.jar", "lib/RXTXcomm.jar", "lib/keywords.txt",
    "lib/preferences.txt", "hardware/arduino/boards.txt", "hardware/arduino/avr/boards.txt",
    "hardware/arduino/avr/platform.txt",
};
static const char *const landmark_dirs[] = {
    "lib",           "hardware",       "hardware/arduino/cores", "hardware/arduino/avr",
    "hardware/arduino/avr/cores", "hardware/tools", "hardware/tools/avr/bin", "tools",
    "libraries",     "reference",      "examples",
};

static bool is_kind(const std::string &path, mode_t kind)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == kind;
}

struct class_pairs {
    uint32_t sums[2], sizes[2];
};

// Pair A of each described class: its cksum and size in the folder's jar.
static bool read_jar_pairs(const std::string &folder, class_pairs pairs[2], std::string &problem)
{
    std::string jar = folder + jar_path;
    int error;
    zip_t *archive = open_archive(jar.c_str(), ZIP_CHECKCONS | ZIP_RDONLY, &error);
    if (archive == NULL) {
        problem = "cannot open the editor's jar \"" + jar + "\" as a zip archive";
        return false;
    }
    bool ok = true;
    for (int i = 0; i < 2 && ok; i++) {
        zip_int64_t index = zip_name_locate(archive, described_classes[i], 0);
        zip_stat_t stat;
        zip_file_t *file = NULL;
        std::vector<unsigned char> bytes;
        if (index >= 0 && zip_stat_index(archive, (zip_uint64_t)index, 0, &stat) == 0 && stat.size < 0xFFFFFFFFu &&
            (file = zip_fopen_index(archive, (zip_uint64_t)index, 0)) != NULL) {
            bytes.resize(stat.size);
            ok = zip_fread(file, bytes.data(), stat.size) == (zip_int64_t)stat.size;
            zip_fclose(file);
        } else {
            ok = false;
        }
        if (!ok) {
            problem = "the editor's jar \"" + jar + "\" has no readable \"" + described_classes[i] + "\"";
            break;
        }
        pairs[i].sums[0] = pairs[i].sums[1] = posix_cksum(bytes.data(), bytes.size());
        pairs[i].sizes[0] = pairs[i].sizes[1] = (uint32_t)bytes.size();
    }
    zip_close(archive);
    return ok;
}

// A location key's value in a location file's text, by the engine's own rule; "" when none.
static std::string location_in(const std::vector<unsigned char> &text, const char *key)
{
    char value[256];
    return location_in_text(text.data(), text.size(), key, value, sizeof value) ? value : "";
}

// What the list tells: pair B of each described class the payload replaces for this version, and
// the add-on's folder below hardware/ from another version's location file.
static bool read_list(const std::string &list_path, const std::string &version, class_pairs pairs[2],
                      std::string &hardware_folder, std::string &problem)
{
    std::vector<std::string> errors;
    std::vector<payload_entry> entries = read_payload_names(list_path, errors);
    if (!errors.empty()) {
        problem = errors[0];
        return false;
    }
    for (payload_entry &entry : entries) {
        for (int i = 0; i < 2; i++)
            if (entry.name == version + "/WINDOWS/" + described_classes[i]) {
                if (!read_entry_source(entry, problem))
                    return false;
                pairs[i].sums[1] = posix_cksum(entry.bytes.data(), entry.bytes.size());
                pairs[i].sizes[1] = (uint32_t)entry.bytes.size();
            }
        size_t slash = entry.name.find('/');
        if (hardware_folder.empty() && slash != std::string::npos && entry.name.compare(0, slash, version) != 0 &&
            entry.name.compare(slash, std::string::npos, "/WINDOWS/locations.txt") == 0 &&
            read_entry_source(entry, problem)) {
            std::string boards = location_in(entry.bytes, "BOARDS_SUBDIR");
            if (boards.compare(0, 9, "hardware/") == 0 && boards.find('/', 9) != std::string::npos)
                hardware_folder = boards.substr(9, boards.find('/', 9) - 9);
        }
    }
    return true;
}

static std::string criteria_text(const std::string &folder, const class_pairs pairs[2])
{
    std::string text;
    for (const char *file : landmark_files)
        if (is_kind(folder + file, S_IFREG))
            text += std::string("file:") + file + "\n";
    for (const char *dir : landmark_dirs)
        if (is_kind(folder + dir, S_IFDIR))
            text += std::string("dir:") + dir + "\n";
    for (int i = 0; i < 2; i++)
        text += std::string("zipcksum:") + jar_path + " " + std::to_string(pairs[i].sums[0]) + " " +
                std::to_string(pairs[i].sizes[0]) + " " + std::to_string(pairs[i].sums[1]) + " " +
                std::to_string(pairs[i].sizes[1]) + " " + described_classes[i] + "\n";
    return text + "\n";
}

// One key of the location file: its comment, a note for the vendor where the folder cannot tell,
// then the key line. No comment may hold a key: the lookup searches the whole text.
static std::string location_line(const char *comment, const std::string &note, const char *key,
                                 const std::string &value)
{
    std::string line = std::string("# ") + comment + "\n";
    if (!note.empty())
        line += "# " + note + "\n";
    return line + key + (strlen(key) < 16 ? "\t\t" : "\t") + "\"" + value + "\"\n";
}

static std::string locations_text(const std::string &folder, const std::string &listed_hardware_folder)
{
    // From 1.5 on, a platform's files live one level deeper, below its architecture.
    bool architecture_level = is_kind(folder + "hardware/arduino/avr", S_IFDIR);
    std::string hardware = listed_hardware_folder.empty() ? "zorbel" : listed_hardware_folder;
    std::string hardware_choice =
        listed_hardware_folder.empty() ? "choose: the add-on's own folder below hardware/, the same for every release" : "";
    std::string platform = "hardware/" + hardware + (architecture_level ? "/avr/" : "/");
    bool avr_tools = !architecture_level && is_kind(folder + "hardware/tools/avr/bin", S_IFDIR);

    std::string text = "# OS_WINDOWS\n\n";
    text += location_line("location to install binary tools",
                          avr_tools ? "" : "choose: a folder for the add-on's programs, apart from this release's own tools",
                          "TOOL_SUBDIR", avr_tools ? "hardware/tools/avr/bin/" : "hardware/tools/" + hardware + "/bin/");
    text += location_line("location of the libraries",
                          is_kind(folder + "libraries", S_IFDIR) ? "" : "this folder has no libraries/ yet: the install makes it",
                          "LIBRARY_SUBDIR", "libraries/");
    text += location_line("location of the cores", hardware_choice, "CORES_SUBDIR", platform + "cores/");
    text += location_line("location of the keywords file",
                          is_kind(folder + "lib/keywords.txt", S_IFREG) ? "" : "choose: this folder has no lib/keywords.txt",
                          "KEYWORDS_SUBDIR", "lib/");
    text += location_line("location of the examples",
                          is_kind(folder + "examples", S_IFDIR) ? "" : "choose: this folder has no examples/", "EXAMPLES_SUBDIR",
                          "examples/");
    text += location_line("location of boards.txt", hardware_choice, "BOARDS_SUBDIR", platform);
    text += location_line("jar file that contains Compiler.class, etc", "", "ARDUINO_JAR_FILE", jar_path);
    return text + "\n\n";
}

// Writes through a temporary file in the same folder: a failed write leaves the old file whole.
static bool write_file(const std::string &path, const std::string &text, std::string &problem)
{
    std::string temporary = path + ".new";
    FILE *file = fopen(temporary.c_str(), "wb");
    bool ok = file != NULL && fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file != NULL)
        ok = fclose(file) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        problem = "cannot write \"" + path + "\": " + strerror(errno);
        remove(temporary.c_str());
    }
    return ok;
}

// Makes the folder and every missing one above it.
static bool make_folders(const std::string &path, std::string &problem)
{
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        std::string level = path.substr(0, at);
        if (!level.empty() && mkdir(level.c_str(), 0777) != 0 && !(errno == EEXIST && is_kind(level, S_IFDIR))) {
            problem = "cannot make the folder \"" + level + "\": " + strerror(errno);
            return false;
        }
        if (at == std::string::npos)
            return true;
    }
}

// The path of a file in folder as seen from base; both folders exist.
static std::string relative_path(const std::string &base, const std::string &folder, const std::string &file)
{
    char resolved[PATH_MAX];
    // The levels of each absolute path, the root's "/" left out.
    std::vector<std::string> from = split_text(realpath(base.c_str(), resolved) ? resolved + 1 : base, '/');
    std::vector<std::string> to = split_text(realpath(folder.c_str(), resolved) ? resolved + 1 : folder, '/');
    size_t common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common])
        common++;
    std::string path;
    for (size_t i = common; i < from.size(); i++)
        path += "../";
    for (size_t i = common; i < to.size(); i++)
        path += to[i] + "/";
    return path + file;
}

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "--check") == 0)
        return check_release(argv[2], argv[3]);
    std::vector<std::string> arguments;
    std::string out = ".";
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else
            arguments.push_back(argv[i]);
    }
    if (arguments.size() < 2 || arguments.size() > 3) {
        fputs(usage, stderr);
        return 2;
    }
    std::string folder = arguments[0], version = arguments[1], problem = version_name_problem(version, "the version name");
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    class_pairs pairs[2];
    std::string hardware_folder;
    if (problem.empty() && !is_kind(folder, S_IFDIR))
        problem = "\"" + folder + "\" is not a folder";
    if (problem.empty())
        read_jar_pairs(folder, pairs, problem);
    if (problem.empty() && arguments.size() == 3)
        read_list(arguments[2], version, pairs, hardware_folder, problem);
    std::string criteria = out + "/directory_criteria.txt", locations = out + "/locations.txt";
    if (problem.empty() && make_folders(out, problem) && write_file(criteria, criteria_text(folder, pairs), problem))
        write_file(locations, locations_text(folder, hardware_folder), problem);
    if (!problem.empty()) {
        fprintf(stderr, "vantorix_describe: %s\n", problem.c_str());
        return 1;
    }
    // The two lines the payload list needs for the release, their sources as the list reads them.
    std::string base = arguments.size() == 3 ? folder_of(arguments[2]) : ".";
    if (arguments.size() == 2)
        fputs("vantorix_describe: without a payload list, the sources are relative to the current folder\n", stderr);
    printf("%s/WINDOWS/directory_criteria.txt\t%s\n%s/WINDOWS/locations.txt\t%s\n", version.c_str(),
           relative_path(base, out, "directory_criteria.txt").c_str(), version.c_str(),
           relative_path(base, out, "locations.txt").c_str());
    return 0;
}
