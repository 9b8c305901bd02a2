// Times the INI deployment: the prepare action (resolution included) and the write action, each
// run on a fresh stand-in machine. Not a test; scripts/benchmark runs it and prints the table.
//   inideploy_benchmark keys N     a synthetic description of N keys, 10 to a section, in one
//                                  UTF-16 file; prints: keys, description bytes, prepare and
//                                  write seconds, their processor seconds, peak resident KiB
//   inideploy_benchmark full RUNS  the full product's embedded description on a first
//                                  installation, RUNS times; prints "full" and the medians of
//                                  the same four times
//   inideploy_benchmark description N
//                                  prints the synthetic description of N keys, for a run in
//                                  another installer (scripts/benchmark --wine)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "actions/exports.h"
#include "platform/host/control.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKeysPerSection = 10;

// FLAG and ROOT are public (upper-case) names: an installer takes only those from its command line.
std::string Description(int keys) {
  std::string text =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!DOCTYPE IniFile [\r\n"
      "<!ELEMENT IniFile (File+)>\r\n<!ELEMENT File (Section+)>\r\n"
      "<!ATTLIST File Name CDATA #REQUIRED Path CDATA #REQUIRED Unicode (yes|no) \"no\" AddACE (yes|no) \"no\">\r\n"
      "<!ELEMENT Section (Data*)>\r\n<!ATTLIST Section Name CDATA #REQUIRED>\r\n"
      "<!ELEMENT Data (#PCDATA | Condition)*>\r\n"
      "<!ATTLIST Data Key CDATA #REQUIRED Product (PLX|PLM|ALL) \"ALL\" Overwrite (yes|no) \"yes\">\r\n"
      "<!ELEMENT Condition (#PCDATA)>\r\n]>\r\n<IniFile>\r\n"
      "  <File Name=\"Pelmo.ini\" Path=\"[UserDataCacheFolder]\" Unicode=\"yes\">\r\n";
  for (int first = 0; first < keys; first += kKeysPerSection) {
    text += "    <Section Name=\"Section" + std::to_string(first / kKeysPerSection) + "\">\r\n";
    for (int key = 0; key < kKeysPerSection && first + key < keys; ++key) {
      std::string number = std::to_string(key);
      text += "      <Data Key=\"Key" + number + "\" Product=\"" + (key % 2 == 0 ? "PLM" : "ALL") +
              "\">\r\n        <Condition>FLAG=\"on\"</Condition>\r\n        [ROOT]value\\" + number +
              "\r\n      </Data>\r\n";
    }
    text += "    </Section>\r\n";
  }
  return text + "  </File>\r\n</IniFile>\r\n";
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Elapsed and processor seconds of each action; the processor time holds on a busy machine.
struct Timing {
  double prepare = 0;
  double write = 0;
  double prepareCpu = 0;
  double writeCpu = 0;
};

// A fresh machine with the folders the installation writes into, removed again when done.
class Machine {
 public:
  Machine() {
    std::random_device random;
    setup_.root = fs::temp_directory_path() / ("inideploy-benchmark-" + std::to_string(random()));
    standin::ResetMachine(setup_);
    for (const wchar_t* folder : {L"C:\\Users\\pat", L"C:\\Docs", L"C:\\Program Files\\Pelmo"}) {
      fs::create_directories(standin::HostPath(folder));
    }
  }
  ~Machine() {
    standin::MachineSetup closed;
    closed.root = setup_.root / "closed";
    standin::ResetMachine(closed);
    std::error_code error;
    fs::remove_all(setup_.root, error);
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

 private:
  standin::MachineSetup setup_;
};

Timing Install(const std::map<std::wstring, std::wstring>& properties) {
  standin::SessionSetup immediate;
  immediate.properties = properties;
  Timing timing;
  auto start = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  MSIHANDLE prepareSession = standin::OpenSession(immediate);
  PlmPrepareWriteIni(prepareSession);
  timing.prepare = SecondsSince(start);
  timing.prepareCpu = CpuSeconds() - cpu;

  standin::SessionSetup deferred;
  deferred.deferred = true;
  deferred.properties[L"CustomActionData"] = standin::Property(prepareSession, L"PlmWriteIni").value_or(L"");
  // The installer's log of a session is the installer's memory, not the actions': an installer
  // ends the immediate session before its script runs the deferred action.
  static_cast<void>(MsiCloseHandle(prepareSession));
  start = std::chrono::steady_clock::now();
  cpu = CpuSeconds();
  MSIHANDLE writeSession = standin::OpenSession(deferred);
  PlmWriteIni(writeSession);
  timing.write = SecondsSince(start);
  timing.writeCpu = CpuSeconds() - cpu;
  static_cast<void>(MsiCloseHandle(writeSession));
  return timing;
}

int SyntheticKeys(int keys) {
  Machine machine;
  std::size_t descriptionBytes = 0;
  {
    // The benchmark's own copy of the text is not the actions' memory.
    std::string description = Description(keys);
    descriptionBytes = description.size();
    std::ofstream(standin::HostPath(L"C:\\Docs\\inifile.xml"), std::ios::binary) << description;
  }
  Timing timing = Install({{L"INI_FILE_DOCUMENT", L"C:\\Docs\\"},
                           {L"UserDataCacheFolder", L"C:\\Users\\pat\\"},
                           {L"ProductTLA", L"PLM"},
                           {L"FLAG", L"on"},
                           {L"ROOT", L"C:\\Data\\"}});
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%d %zu %.4f %.4f %.4f %.4f %ld\n", keys, descriptionBytes, timing.prepare, timing.write,
              timing.prepareCpu, timing.writeCpu, usage.ru_maxrss);
  return 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int FullProduct(int runs) {
  std::vector<double> prepare, write, prepareCpu, writeCpu;
  for (int run = 0; run < runs; ++run) {
    Machine machine;
    Timing timing = Install({{L"INI_FILE_DOCUMENT", L""},
                             {L"ProductTLA", L"PLM"},
                             {L"PLM_DISCIPLINE", L"All"},
                             {L"PELMOLANGUAGE", L"ENU"},
                             {L"INSTALLDIR", L"C:\\Program Files\\Pelmo\\"},
                             {L"UserDataCacheFolder", L"C:\\Users\\pat\\"},
                             {L"PLM_S_PROJPATH", L"%USERPROFILE%\\Projects"},
                             {L"PLM_S_TEMPLATECONTENT", L"C:\\Templates\\"},
                             {L"PLM_ARCH_TEMPLATENAME_ENU", L"Architectural"},
                             {L"PLM_PELINI_GUID", L"{11111111-2222-3333-4444-555555555555}"},
                             {L"PRODUCTCOMMON", L"C:\\ProgramData\\Pelmo\\"}});
    prepare.push_back(timing.prepare);
    write.push_back(timing.write);
    prepareCpu.push_back(timing.prepareCpu);
    writeCpu.push_back(timing.writeCpu);
  }
  std::printf("full %.4f %.4f %.4f %.4f\n", Median(prepare), Median(write), Median(prepareCpu), Median(writeCpu));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  int count = argc > 2 ? std::atoi(argv[2]) : 0;
  if (mode == "keys" && count > 0) return SyntheticKeys(count);
  if (mode == "full" && count > 0) return FullProduct(count);
  if (mode == "description" && count > 0) {
    std::string description = Description(count);
    bool written = std::fwrite(description.data(), 1, description.size(), stdout) == description.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::fprintf(stderr, "usage: inideploy_benchmark keys N | full RUNS | description N\n");
  return 2;
}
