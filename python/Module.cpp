// tessaly._tessaly, the module behind `import tessaly`: each function turns
// its arguments into pictures, releases the GIL, calls what the command line
// calls, and gives back arrays, or the command line's JSON as dictionaries.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PictureArrays.h"
#include "Results.h"
#include "engine/CryptEngine.h"
#include "engine/Marking.h"
#include "operations/BatchInputs.h"
#include "operations/Failure.h"
#include "operations/Operations.h"
#include "operations/Progress.h"
#include "operations/SealOperations.h"
#include "operations/Validation.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"
#include "platform/SafeFile.h"
#include "platform/WorkPool.h"
#include "records/ListText.h"
#include "robust/RobustMark.h"

namespace py = pybind11;

namespace tessaly::python {

// A picture argument: an array, or the path of a picture file.
struct TPictureArg {
  // An owned reference to whatever the caller passed, still unchecked: TPictureIn and Save find
  // out later whether it is a path or an array.
  py::object object;
};

// A path argument: str, bytes or os.PathLike, as the file system's bytes.
struct TPathArg {
  // The name's raw bytes, which need not be valid UTF-8; anything shown to Python goes through
  // Text rather than being decoded directly.
  std::string path;
};

// Paths go to the file system as os.fsencode makes them; a name with a NUL
// would open another file than the one named, and is refused as open() does.
inline std::optional<std::string> FileSystemPath(py::handle source) {
  // str and bytes are tested by type because they have no __fspath__ of their own. Anything else
  // gives nullopt, which is no error yet: TPictureIn then tries the object as an array, while the
  // path caster refuses it.
  if (!py::isinstance<py::str>(source) && !py::isinstance<py::bytes>(source) && !py::hasattr(source, "__fspath__"))
    return std::nullopt;
  // PyOS_FSPath gives a new reference, hence the steal, or null with a Python exception already
  // set, which is rethrown as it is. A failing __fspath__ therefore reaches the caller with its
  // own error.
  py::object path = py::reinterpret_steal<py::object>(PyOS_FSPath(source.ptr()));
  if (!path) throw py::error_already_set();
  // __fspath__ may answer with str or with bytes. Bytes are taken as they are; only str has to be
  // encoded, with the file system's own encoding and error handler.
  if (py::isinstance<py::str>(path)) {
    path = py::reinterpret_steal<py::object>(PyUnicode_EncodeFSDefault(path.ptr()));
    if (!path) throw py::error_already_set();
  }
  // The path is bytes by now whichever way it came. The conversion goes by length and not up to
  // the first NUL, so the test below sees an embedded one.
  std::string text = py::reinterpret_borrow<py::bytes>(path);
  if (text.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  return text;
}

}  // namespace tessaly::python

namespace pybind11::detail {

// The specialisation has to be seen before any function taking a TPictureArg is bound, or pybind11
// would use its generic caster, which knows only registered classes.
template <>
struct type_caster<tessaly::python::TPictureArg> {
  PYBIND11_TYPE_CASTER(tessaly::python::TPictureArg, const_name("numpy.ndarray | str | os.PathLike"));
  // Accepts any object, so that a wrong one is refused by ArrayLike or PixelsOf with their own
  // text and not by pybind11's general message about signatures. The borrow takes a reference of
  // its own, which keeps the object alive as long as the argument.
  bool load(handle source, bool) {
    value.object = reinterpret_borrow<object>(source);
    return true;
  }
  static handle cast(const tessaly::python::TPictureArg& arg, return_value_policy, handle) {
    // A caster must hand back a new reference; without the increment the object would be released
    // once too often.
    return arg.object.inc_ref();
  }
};

// Unlike the picture caster this one checks the type, since an argument that must be a path has no
// second reading.
template <>
struct type_caster<tessaly::python::TPathArg> {
  PYBIND11_TYPE_CASTER(tessaly::python::TPathArg, const_name("str | os.PathLike"));
  bool load(handle source, bool) {
    // Two kinds of refusal leave here: false for what is no path, which pybind11 turns into
    // TypeError, and an exception for a path that cannot be used, such as the ValueError for a
    // NUL.
    auto path = tessaly::python::FileSystemPath(source);
    if (path) value.path = std::move(*path);
    return path.has_value();
  }
  static handle cast(const tessaly::python::TPathArg& arg, return_value_policy, handle) {
    return str(arg.path).release();
  }
};

}  // namespace pybind11::detail

namespace tessaly::python {

namespace {

// Made once when the module is imported, and kept for the process's life:
// a py::object would be released after the interpreter has gone.
PyObject* gError = nullptr;
// The category that Decrypt and RunLong pass to Warn; held for the process's life like gError.
PyObject* gNotWholeWarning = nullptr;
PyObject* gResults = nullptr;  // the module tessaly._results

// A result type of tessaly._results holding values, and more attributes.
py::object Result(const char* type, py::dict values, py::kwargs extra = py::kwargs()) {
  // The dictionary is the type's one positional argument and the extras are keywords, as
  // SealCheckOf passes map and restored. Needs the GIL, so results are built after the releasing
  // scope has ended.
  return py::handle(gResults).attr(type)(std::move(values), **extra);
}

// Called from the binding, stacklevel 1 is the line that called the function.
void Warn(PyObject* category, const std::string& text) {
  // Under a warnings filter set to "error" this call throws, and the function that warned then
  // raises instead of returning its result.
  py::module_::import("warnings").attr("warn")(Text(text), py::handle(category), 1);
}

// The argument checked and held with the GIL; read into a TBitmap without it.
// Anything np.asarray takes without copying (a PIL picture, a memoryview) is
// taken as its array.
class TPictureIn {
 public:
  // The path is tried first, so a str is a file name and is not offered to numpy. The file is not
  // opened here: a missing one fails in Bitmap, after the other arguments have been checked.
  explicit TPictureIn(const TPictureArg& arg) {
    if ((path_ = FileSystemPath(arg.object))) return;
    array_ = ArrayLike(arg.object);
    pixels_ = PixelsOf(array_);
  }
  // Runs without the GIL and so must touch no Python object. With a path each call reads the file
  // again, so callers call it once and keep the picture.
  TBitmap Bitmap() const { return path_ ? LoadPictureFile(*path_) : BitmapOf(pixels_); }
  // The array's pixels, or null for a file.
  const TArrayPixels* Pixels() const { return path_ ? nullptr : &pixels_; }
  // The path, or None for an array, as results name it.
  py::object Name() const { return NameOf(path_); }
  // Set only for a picture given as a file; BatchEncrypt uses it to guard that file against being
  // written over.
  const std::optional<std::string>& Path() const { return path_; }

 private:
  // Either path_ is set and the other two stay empty, or path_ is empty and array_ and pixels_ are
  // filled. array_ is a member so that the array stays alive while pixels_ is used without the
  // GIL.
  std::optional<std::string> path_;
  py::array array_;
  TArrayPixels pixels_;
};

// An argument left out or given as None stays nullopt; a present one is checked as any picture is,
// so this needs the GIL.
std::optional<TPictureIn> OptionalPicture(const std::optional<TPictureArg>& arg) {
  if (!arg) return std::nullopt;
  return TPictureIn(*arg);
}

// ---- Errors ----

bool StartsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

// Raises an instance rather than a type and a text, because detail is set on the instance; it
// hides the None that the class itself carries. The GIL must be held.
void SetError(const std::string& text, const std::string& detail) {
  py::object error = py::reinterpret_borrow<py::object>(gError)(Text(text));
  error.attr("detail") = detail.empty() ? py::object(py::none()) : py::object(Text(detail));
  PyErr_SetObject(gError, error.ptr());
}

// A file the system would not open or create is OSError as open() raises it
// (its subclass by errno, the system's text, the file's name; a FIFO or a
// device, which open() would open, OSError itself with the reason); memory
// running out is MemoryError; everything else the command line's text.
void SetPlatformError(const EPlatformError& e) {
  // Tested before the file messages, so running out of memory is MemoryError whatever the reason
  // says. When there is a reason, the last character of the text gives way to a colon and the
  // reason follows it.
  if (e.Message() == msg::kOutOfMemory) {
    const std::string text = DisplayText(e.Message());
    PyErr_SetString(PyExc_MemoryError,
                    (e.Reason().empty() ? text : text.substr(0, text.size() - 1) + ": " + e.Reason()).c_str());
    return;
  }
  // The file's name is got back from the message: each head is the message made with an empty
  // name, so whatever follows a matching head is the name. This holds only while those messages
  // end with the name.
  std::optional<std::string> name;
  for (const std::string& head : {msg::CannotOpenFile(""), msg::CannotCreateFile("")})
    if (StartsWith(e.Message(), head)) name = e.Message().substr(head.size());
  // Without a name or a reason there is nothing to fill an OSError with, so the error becomes
  // tessaly.Error with the reason, if there is one, as its detail.
  if (!name || e.Reason().empty()) {
    SetError(DisplayText(e.Message()), e.Reason());
    return;
  }
  // Called with a number, a text and a name, OSError makes the matching subclass itself: ENOENT
  // gives a FileNotFoundError whose filename is the name. With number 0 there is no subclass to
  // choose, and the text alone is passed.
  py::object error =
      e.ErrorNumber() != 0
          ? py::reinterpret_borrow<py::object>(PyExc_OSError)(e.ErrorNumber(), Text(e.Reason()), Text(*name))
          : py::reinterpret_borrow<py::object>(PyExc_OSError)(Text(e.Message() + ": " + e.Reason()));
  // The type is read from the finished object because the constructor may have chosen a subclass;
  // naming PyExc_OSError here would not show which.
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
}

// pybind11 calls this with the GIL held for an exception leaving a bound function. A type not
// caught below, such as a Python error on its way through, leaves again from the rethrow and goes
// to the next translator.
void TranslateErrors(std::exception_ptr p) {
  try {
    if (p) std::rethrow_exception(p);
  } catch (const EPlatformError& e) {
    SetPlatformError(e);
  } catch (const ERefused& e) {
    SetError(e.Message(), "");
  } catch (const ECancelled&) {
    // Work that stopped because it was cancelled looks to Python like the Ctrl-C that stopped it.
    PyErr_SetNone(PyExc_KeyboardInterrupt);
  } catch (const std::invalid_argument& e) {  // a list of attacks, pictures the bench cannot take
    // pybind11 would make a plain ValueError of this. As tessaly.Error it is still a ValueError to
    // callers, and it has a detail.
    SetError(e.what(), "");
  }
}

// ---- Long calls: Ctrl-C ----

// The progress of a call from Python: cancelled once Ctrl-C is seen; the
// notes said as warnings when the call returns.
class TPythonProgress final : public IProgress {
 public:
  // Relaxed order is enough: the flag carries no other data with it, and the result is handed over
  // under TLongCall's mutex.
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool Cancelled() const override { return cancelled_.load(std::memory_order_relaxed); }
  // The lock lets notes come from several threads at once. They are only stored, since warning
  // takes the GIL, which the working thread does not hold.
  void Note(const std::string& text) override {
    const std::lock_guard lock(mutex_);
    notes_.push_back(text);
  }
  // Gives a copy made under the lock, so that the caller can run Python's warning code without
  // holding the mutex.
  std::vector<std::string> Notes() {
    const std::lock_guard lock(mutex_);
    return notes_;
  }

 private:
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::vector<std::string> notes_;
};

// What the working thread and the waiting call share. The mutex guards done, result and error;
// progress looks after itself. result is optional because work that throws leaves none, and
// because R then needs no default value.
template <class R>
struct TLongCall {
  TPythonProgress progress;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::optional<R> result;
  std::exception_ptr error;
};

// Runs work (which must own what it reads: it may outlive the call) on a
// thread of its own while this one, without the GIL, looks for Ctrl-C every
// 50 ms: Python sees signals on its main thread only, between bytecodes. On
// Ctrl-C the work is told to stop through its progress, and the call raises
// KeyboardInterrupt once the work has stopped, or 0.2 s later at the latest:
// a step that cannot stop (one attack, one reading) then ends on its own,
// and its result is dropped. Notes are warned of when the call returns.
template <class R>
R RunLong(std::function<R(IProgress&)> work) {
  // Shared ownership, since either side may finish first: after a Ctrl-C the call returns while
  // the thread still has this to write to, and the last holder frees it.
  auto call = std::make_shared<TLongCall<R>>();
  // The thread never takes the GIL, so work must hold no Python object, not even one to be
  // released: the captured function is destroyed on this thread. That is why callers turn their
  // pictures into TBitmaps first.
  std::thread([call, work = std::move(work)] {
    std::optional<R> result;
    std::exception_ptr error;
    // An exception leaving a thread's function ends the whole process, so every one is caught here
    // and carried over to be rethrown on the calling thread.
    try {
      result.emplace(work(call->progress));
    } catch (...) {
      error = std::current_exception();
    }
    // The work itself ran without the lock, so the waiting side could keep waking to look for
    // signals. Only the handover is locked, with done set in the same critical section as the
    // result and the error.
    const std::lock_guard lock(call->mutex);
    call->result = std::move(result);
    call->error = error;
    call->done = true;
    call->ended.notify_all();
  }).detach();
  const auto wait = [&](std::chrono::milliseconds time) {
    // Declared before the lock, so destroyed after it: the mutex is free again before this thread
    // asks for the GIL. The predicate is tested before the first sleep, so work that ended before
    // the wait began is not missed.
    const py::gil_scoped_release release;
    std::unique_lock lock(call->mutex);
    return call->ended.wait_for(lock, time, [&] { return call->done; });
  };
  while (!wait(std::chrono::milliseconds(50))) {
    // Runs any pending Python signal handler. Zero means that none raised, and off the main thread
    // it is zero every time, so a call made there simply runs to its end.
    if (PyErr_CheckSignals() == 0) continue;
    call->progress.Cancel();
    // The answer is ignored because the call raises either way; the wait only gives the work a
    // chance to stop first. With signals looked for every 50 ms, Ctrl-C takes about 250 ms at
    // worst.
    wait(std::chrono::milliseconds(200));
    // Throws what the signal handler raised, which is KeyboardInterrupt with Python's usual
    // handler but may be something else with a program's own.
    throw py::error_already_set();
  }
  // Warned before the error is looked at, so the notes of work that failed are not lost. A filter
  // that turns a warning into an exception ends the call here, and the result is dropped.
  for (const std::string& note : call->progress.Notes()) Warn(gNotWholeWarning, note);
  if (call->error) std::rethrow_exception(call->error);
  // Read without the lock: done was seen under it, and the thread writes neither result nor error
  // afterwards. With no error the result is surely there.
  return std::move(*call->result);
}

// ---- Record lists ----

// The three lists of a pass, shared by the Python objects that show them.
struct TListsOwner {
  // Filled by RunEncrypt or RunDecrypt before a Python object shows it; after that it is only
  // read.
  TPassLists lists;
  // Reading a line caches the block around it: one reader at a time.
  std::mutex reading;
};

// Locks the lists for a reader that holds the GIL, and keeps both while the lines are read.
class TReadLock {
 public:
  explicit TReadLock(TListsOwner& owner) : lock_(owner.reading, std::try_to_lock) {
    // Usually free, and then the GIL need not be given up and taken back for each line read.
    if (lock_.owns_lock()) return;
    const py::gil_scoped_release release;  // a save holds it, without the GIL
    // Waiting with the GIL would stop every Python thread for as long as a save takes. The GIL is
    // taken back with the mutex already held, which cannot deadlock because nobody here waits for
    // this mutex while holding the GIL.
    lock_.lock();
  }

 private:
  std::unique_lock<std::mutex> lock_;
};

struct TPyRecordList {
  // Keeps the lists alive: a RecordList taken from a result can be read after the result itself is
  // gone.
  std::shared_ptr<TListsOwner> owner;
  // Points into owner->lists, so it is valid exactly as long as owner is held.
  const TRecordList* list;

  std::int64_t Size() const { return list->Items.Count(); }
  // The caller must hold the reading lock and have checked i against Size. The line is copied into
  // a Python str before the return, while buf still exists.
  py::str Line(std::int64_t i) const {
    char buf[32];
    const std::string_view line = list->LineView(i, buf);
    return py::str(line.data(), line.size());
  }
  py::object Get(const py::object& index) const {
    const TReadLock lock(*owner);
    if (py::isinstance<py::slice>(index)) {
      py::ssize_t start = 0, stop = 0, step = 0, length = 0;
      if (!index.cast<py::slice>().compute(static_cast<py::ssize_t>(Size()), &start, &stop, &step, &length))
        throw py::error_already_set();
      py::list lines(length);
      for (py::ssize_t k = 0; k < length; ++k) lines[k] = Line(start + k * step);
      return lines;
    }
    // Takes anything with __index__, numpy's integers included, and gives a new reference that
    // must be dropped on the way out.
    PyObject* number = PyNumber_Index(index.ptr());  // TypeError for what is no index
    if (!number) throw py::error_already_set();
    int overflow = 0;
    // A number too large for 64 bits comes back as -1 with overflow set. In a list of 10 lines,
    // 2**70 would then become -1 + 10 = 9, a valid line, so the overflow has to be tested as well
    // as the range.
    std::int64_t i = PyLong_AsLongLongAndOverflow(number, &overflow);
    Py_DECREF(number);
    if (i < 0) i += Size();
    // IndexError and no other type: Python's for loop over an object without __iter__ counts up
    // from 0 and takes this error as the end.
    if (overflow || i < 0 || i >= Size()) throw py::index_error("record list index out of range");
    return Line(i);
  }
};

struct TPyRecordLists {
  std::shared_ptr<TListsOwner> owner;

  // Makes a new view at each call; the views share the owner and so the one reading lock.
  TPyRecordList List(const TRecordList& list) const { return {owner, &list}; }
  // As encrypt --lists DIR writes them.
  void Save(const std::string& dir) const {
    // The GIL is let go before the lock is waited for, the order TReadLock counts on. Readers then
    // wait until all three files are written.
    const py::gil_scoped_release release;
    const std::lock_guard lock(owner->reading);
    // The file name serves to point at the folder: PrepareFolderFor takes the path of a file to
    // come.
    PrepareFolderFor(dir + "/Unsort.txt");
    const std::vector<TRoleFile> files = ListFiles(dir);
    // The three files are matched to the lists by position, so ListFiles must keep the order
    // Unsort, Sort, NewPicture.
    SaveListText(owner->lists.Unsort, files[0].path);
    SaveListText(owner->lists.Sort, files[1].path);
    SaveListText(owner->lists.NewPicture, files[2].path);
  }
};

// ---- The functions ----

py::dict MetadataDict(const TPictureMetadata& m) {
  // An empty block becomes None and not b"", so a caller can tell that the file has none;
  // MetadataOf reads None back as empty, and a dict from load can go straight to save.
  const auto block = [](const std::vector<std::uint8_t>& b) {
    return b.empty() ? py::object(py::none())
                     : py::object(py::bytes(reinterpret_cast<const char*>(b.data()), b.size()));
  };
  py::dict d;
  d["iccProfile"] = block(m.icc);
  d["exif"] = block(m.exif);
  d["xmp"] = block(m.xmp);
  return d;
}

// No dict, a missing key and None all leave the block empty. Other keys are ignored. Reads Python
// objects, so it needs the GIL.
TPictureMetadata MetadataOf(const std::optional<py::dict>& d) {
  TPictureMetadata m;
  if (!d) return m;
  const auto take = [&](const char* key, std::vector<std::uint8_t>& block) {
    if (!d->contains(key) || (*d)[key].is_none()) return;
    const std::string bytes = (*d)[key].cast<py::bytes>();
    // Checked before the bytes are copied into the picture's block; a block of exactly the limit
    // still passes.
    if (bytes.size() > kMaxMetadataBlock) throw ERefused(std::string("the ") + key + " block is larger than 4 MiB");
    block.assign(bytes.begin(), bytes.end());
  };
  take("iccProfile", m.icc);
  take("exif", m.exif);
  take("xmp", m.xmp);
  return m;
}

py::object Load(const TPathArg& path, bool metadata, bool asGray) {
  TBitmap picture;
  {
    // Long work on C++ data only. The scope ends before Python objects are made, and if the load
    // throws, leaving it takes the GIL back before the error is translated.
    const py::gil_scoped_release release;
    picture = LoadPictureFile(path.path);
  }
  // The blocks are copied out first because the picture is moved away in making the colour array
  // just below.
  py::object blocks = metadata ? py::object(MetadataDict(picture.Metadata())) : py::none();
  // Grey as the watermark is read: a grey picture gives its own levels back.
  py::object array = asGray ? py::object(GreyArrayOf(picture))
                            : py::object(ArrayOf(std::make_shared<const TBitmap>(std::move(picture))));
  return metadata ? py::object(py::make_tuple(array, blocks)) : array;
}

void Save(const TPathArg& path, const TPictureArg& pictureArg, const std::optional<py::dict>& metadata) {
  // Asked before the picture is looked at, so a lossy name is refused without any conversion.
  if (const auto why = WhyNotWritable(path.path)) throw ERefused("cannot write " + path.path + ": " + *why);
  const py::array array = ArrayLike(pictureArg.object);
  const TArrayPixels pixels = PixelsOf(array);
  // The dict is read while the GIL is held; from here on only the pixels and this copy are used.
  // The array above stays referenced until the function returns.
  TPictureMetadata m = MetadataOf(metadata);
  const py::gil_scoped_release release;
  TBitmap bitmap = BitmapOf(pixels);
  if (!m.Empty()) bitmap.SetMetadata(std::move(m));
  bitmap.SaveToFile(path.path);
}

py::object Info(const TPathArg& path) {
  TPictureInfo info;
  {
    const py::gil_scoped_release release;
    // Fills plain C++ data; the dictionary for Python is made once the GIL is back.
    info = RunInfo({path.path});
  }
  return Result("PictureInfo", InfoValues(info));
}

// Three ways to one picture: with lists the full pass that records them, for an array the marked
// pixels written directly, and for a file the pass without lists. A change to how pictures are
// marked must hold for all three.
py::object Encrypt(const TPictureArg& sourceArg, const TPictureArg& watermarkArg, bool lists) {
  const TPictureIn source(sourceArg), watermark(watermarkArg);
  if (lists) {
    auto owner = std::make_shared<TListsOwner>();
    TEncryptResult r;
    {
      const py::gil_scoped_release release;
      // The pass writes into the shared owner, which the RecordLists then keeps alive for as long
      // as Python reads from it.
      r = RunEncrypt({source.Bitmap(), watermark.Bitmap(), &owner->lists});
    }
    return py::make_tuple(ArrayOf(*r.Marked), TPyRecordLists{owner});
  }
  if (const TArrayPixels* pixels = source.Pixels()) {
    // An array's marked picture is its pixels with the carriers changed,
    // written straight into the new array: what RunEncrypt makes, without
    // going through a TBitmap's layout and back.
    // Made while the GIL is held anyway, so that the call hands it over
    // once: two threads calling side by side then meet at the GIL as seldom
    // as can be (under load, a handover may wait for a thread the system
    // preempted while it held the GIL). numpy's own block, as numpy makes a
    // large one (in huge pages where the system has them).
    py::array_t<std::uint8_t> marked(
        {static_cast<py::ssize_t>(pixels->height), static_cast<py::ssize_t>(pixels->width), py::ssize_t{3}});
    // The address is taken while the GIL is held; after that the rows are written as plain memory
    // and the array object is not touched.
    std::uint8_t* out = marked.mutable_data();
    {
      const py::gil_scoped_release release;
      // Both pictures are read here, so a watermark given as a path can still fail with an open
      // error; the new array is then simply dropped.
      WriteMarkedPixels(*pixels, MarkedCarriers(source.Bitmap(), watermark.Bitmap()), out);
    }
    return marked;
  }
  std::shared_ptr<const TBitmap> marked;
  {
    const py::gil_scoped_release release;
    marked = RunEncrypt({source.Bitmap(), watermark.Bitmap()}).Marked;
  }
  return ArrayOf(std::move(marked));
}

// A picture identical to the source at every pixel hides nothing (had it
// been marked, its header's carriers would have changed); one whose header
// gives a side of 0 hides nothing either. Anything else may be a marked
// picture changed since, which the wholeness warning is for.
bool SamePixels(const TBitmap& a, const TBitmap& b) {
  // The sizes come first because the loop below uses a's height and width for both pictures.
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  TBitmap copyA, copyB;
  // Both are brought to one layout, so a picture with a palette can equal a 24-bit one. The copies
  // are declared outside the call because the references may point into them.
  const TBitmap &a24 = As24Bit(a, copyA), &b24 = As24Bit(b, copyB);
  // Counts the pixels' bytes only, so that whatever lies behind them in a row is left out: a row 5
  // pixels wide compares 15 bytes.
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(a.Width());
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a24.ScanLine(y), b24.ScanLine(y), rowBytes) != 0) return false;
  return true;
}

// Used by Decrypt twice: before the pass with the comparison and no watermark, and after it with
// the watermark's size. It throws a C++ exception and touches no Python object, so it may run
// without the GIL.
void RefuseNoWatermark(bool same, const TBitmap* watermark) {
  if (same) throw ERefused("The marked picture carries no watermark: it is the same as the source.");
  if (watermark && (watermark->Width() == 0 || watermark->Height() == 0))
    throw ERefused("The marked picture carries no watermark: its header gives a size of " +
                   std::to_string(watermark->Width()) + " x " + std::to_string(watermark->Height()) + ".");
}

py::object Decrypt(const TPictureArg& sourceArg, const TPictureArg& markedArg, bool lists) {
  const TPictureIn source(sourceArg), marked(markedArg);
  // Null when no lists are wanted, which the pass sees as a null pointer and the result leaves
  // out.
  std::shared_ptr<TListsOwner> owner = lists ? std::make_shared<TListsOwner>() : nullptr;
  TDecryptResult r;
  {
    const py::gil_scoped_release release;
    TBitmap s = source.Bitmap(), m = marked.Bitmap();
    // Must come before RunDecrypt, since both pictures are moved into it.
    RefuseNoWatermark(SamePixels(s, m), nullptr);
    r = RunDecrypt({std::move(s), std::move(m), owner ? &owner->lists : nullptr});
    RefuseNoWatermark(false, r.Watermark.get());
  }
  // Warned only after the pass has succeeded and the GIL is back; a marked picture that was
  // changed still gives its watermark.
  if (!r.Warning.empty()) Warn(gNotWholeWarning, r.Warning);
  if (lists) return py::make_tuple(ArrayOf(*r.Watermark, true), TPyRecordLists{owner});
  return ArrayOf(*r.Watermark, true);
}

py::object CompareOf(const TPictureArg& aArg, const TPictureArg& bArg) {
  const TPictureIn a(aArg), b(bArg);
  TCompareResult r;
  {
    const py::gil_scoped_release release;
    r = RunCompare({a.Bitmap(), b.Bitmap()});
  }
  return Result("Comparison", ComparisonValues(r));
}

py::object Verify(const TPictureArg& sourceArg, const TPictureArg& markedArg,
                  const std::optional<TPictureArg>& watermarkArg) {
  const TPictureIn source(sourceArg), marked(markedArg);
  const std::optional<TPictureIn> watermark = OptionalPicture(watermarkArg);
  TVerifyResult r;
  {
    const py::gil_scoped_release release;
    TVerifyRequest request{source.Bitmap(), marked.Bitmap(), std::nullopt, true};
    // Without a watermark argument the field stays nullopt.
    if (watermark) request.Watermark = watermark->Bitmap();
    r = RunVerify(request);
  }
  py::kwargs extra;
  // The map is moved out of the result, which leaves r.Wholeness untouched for the line below.
  extra["tamper_map"] =
      r.Map ? py::object(ArrayOf(std::make_shared<const TBitmap>(std::move(*r.Map)))) : py::object(py::none());
  return Result("Wholeness", WholenessValues(source.Name(), marked.Name(), r.Wholeness), extra);
}

py::object Analyze(const TPictureArg& pictureArg) {
  const TPictureIn picture(pictureArg);
  TPictureAnalysis a;
  {
    const py::gil_scoped_release release;
    // An analysis holds no Python object, so all of it is worked out here and turned into
    // dictionaries afterwards.
    a = RunAnalyze({picture.Bitmap()});
  }
  return Result("Analysis", AnalysisValues(picture.Name(), a));
}

py::array BitplaneOf(const TPictureArg& pictureArg, const std::string& channelName, int bit) {
  TBitPlaneRequest request;
  // The channel's name is read before the picture, so a wrong name is refused without opening the
  // file. The bit is passed on as given.
  request.Channel = PlaneChannelFrom(channelName);
  request.Bit = bit;
  const TPictureIn picture(pictureArg);
  TBitmap plane;
  {
    const py::gil_scoped_release release;
    request.Picture = picture.Bitmap();
    plane = RunBitPlane(request).Plane;
  }
  return ArrayOf(plane, true);
}

// None means the public default key; a key that is given, even an empty one, goes through
// CheckedKey.
std::string KeyOf(const std::optional<std::string>& key) {
  return key ? CheckedKey(*key) : std::string(kRobustDefaultKey);
}

py::list Attack(const TPictureArg& sourceArg, const std::optional<TPictureArg>& watermarkArg,
                const std::optional<std::string>& attackList, std::uint64_t seed, std::optional<long long> jobs,
                const std::optional<TPictureArg>& markedArg, const std::string& scheme,
                const std::optional<std::string>& text, const std::optional<std::string>& key) {
  TAttackRequest request;
  request.Scheme = SchemeFrom(scheme);
  const bool robust = request.Scheme == TMarkScheme::Robust;
  // The robust scheme needs text and may have a key; a watermark or a marked picture has no
  // meaning in it and is refused rather than ignored.
  if (robust && (!text || watermarkArg || markedArg))
    throw ERefused("scheme='robust' takes the source and text=, without watermark or marked");
  // The hidden scheme needs the watermark even when marked is given. As a key is refused here,
  // KeyOf below gives the default for this scheme.
  if (!robust && (!watermarkArg || text || key))
    throw ERefused("scheme='hidden' takes the source and the watermark, without text or key");
  // The default list depends on the scheme, so the scheme has to be settled first.
  request.Attacks = attackList ? AttackListFrom(*attackList) : DefaultAttacks(request.Scheme);
  request.Jobs = jobs ? CheckedJobs(*jobs) : 0;
  request.Key = KeyOf(key);
  if (robust) request.Payload = PayloadFromText(*text);
  request.Seed = seed;
  const TPictureIn source(sourceArg);
  const std::optional<TPictureIn> watermark = OptionalPicture(watermarkArg), given = OptionalPicture(markedArg);
  {
    const py::gil_scoped_release release;
    // The pictures are read on this thread, before the long call starts: the work must own them,
    // as it may outlive the Python arrays. Ctrl-C is not looked for until the reading is done.
    request.Source = source.Bitmap();
    if (watermark) request.Watermark = watermark->Bitmap();
    if (given) request.Marked = given->Bitmap();
  }
  // The request is moved in and moved on again, so big pictures are not copied; the lambda is
  // mutable for that, and good for one run only.
  const TAttackResult r = RunLong<TAttackResult>([request = std::move(request)](IProgress& progress) mutable {
    return RunAttackBench(std::move(request), &progress);
  });
  py::list rows;
  for (const TAttackOutcome& row : r.Rows) rows.append(Result("AttackRow", AttackRowValues(row)));
  return rows;
}

// The robust mark's payload from text= or id= (an int, or a str as the
// command line takes it), one of them.
TRobustPayload PayloadArg(const std::optional<std::string>& text, const std::optional<py::object>& id) {
  // Equal means both given or both left out, and either is refused. An empty text counts as given,
  // and is left to PayloadFromText.
  if (text.has_value() == id.has_value()) throw ERefused("robust_mark takes text or id, one of them");
  if (text) return PayloadFromText(*text);
  if (py::isinstance<py::str>(*id)) return PayloadFromId(id->cast<std::string>());
  // Python's bool is a kind of int, so without its own test id=True would be marked as 1. numpy's
  // integers are not Python ints and are refused too.
  if (!py::isinstance<py::int_>(*id) || py::isinstance<py::bool_>(*id))
    throw py::type_error("id is an int or a str, not " +
                         std::string(py::str(py::type::handle_of(*id).attr("__name__"))));
  // Passed as decimal text, so that an int too big for any C++ type arrives whole instead of
  // failing or wrapping in a cast: 2**64 arrives as 18446744073709551616. Ints and typed ids then
  // share one set of rules.
  return PayloadFromId(std::string(py::str(*id)));
}

py::array RobustMarkOf(const TPictureArg& sourceArg, const std::optional<std::string>& text,
                       const std::optional<py::object>& id, const std::optional<std::string>& key, double strength) {
  TRobustMarkRequest request;
  // Payload, key and strength are checked before the source, so a wrong argument costs no reading
  // of the file.
  request.Payload = PayloadArg(text, id);
  request.Key = KeyOf(key);
  request.Strength = CheckedStrength(strength);
  const TPictureIn source(sourceArg);
  {
    const py::gil_scoped_release release;
    request.Source = source.Bitmap();
  }
  // Of the result only the marked picture is kept. It is moved into shared ownership, which saves
  // copying the pixels on the way to the array.
  auto marked = std::make_shared<TBitmap>(RunLong<TBitmap>([request = std::move(request)](IProgress& progress) mutable {
    return RunRobustMark(std::move(request), &progress).Marked;
  }));
  return ArrayOf(std::shared_ptr<const TBitmap>(std::move(marked)));
}

py::object RobustReadOf(const TPictureArg& pictureArg, const std::optional<std::string>& key) {
  TRobustReadRequest request;
  request.Key = KeyOf(key);
  const TPictureIn picture(pictureArg);
  {
    const py::gil_scoped_release release;
    request.Picture = picture.Bitmap();
  }
  // A picture without a mark of this key is a normal result with found false, not an exception;
  // what raises here is a failed or cancelled reading.
  const TRobustReading r = RunLong<TRobustReading>(
      [request = std::move(request)](IProgress& progress) { return RunRobustRead(request, &progress); });
  return Result("RobustReading", ReadingValues(picture.Name(), r));
}

py::array SealOf(const TPictureArg& pictureArg, const std::optional<std::string>& key, long long block) {
  TSealRequest request;
  request.Key = KeyOf(key);
  // Checked as a long long, before it becomes the request's own type, so a huge number is not cut
  // down to a valid one first.
  request.BlockSize = CheckedSealBlock(block);
  const TPictureIn picture(pictureArg);
  {
    const py::gil_scoped_release release;
    request.Picture = picture.Bitmap();
  }
  auto sealed = std::make_shared<TBitmap>(RunLong<TBitmap>([request = std::move(request)](IProgress& progress) mutable {
    return RunSeal(std::move(request), &progress).Sealed;
  }));
  return ArrayOf(std::shared_ptr<const TBitmap>(std::move(sealed)));
}

py::object SealCheckOf(const TPictureArg& pictureArg, const std::optional<std::string>& key) {
  TSealCheckRequest request;
  request.Key = KeyOf(key);
  // Asks for the rebuilt picture too, since the result's restored attribute is always offered.
  request.WantRestored = true;
  const TPictureIn picture(pictureArg);
  {
    const py::gil_scoped_release release;
    request.Picture = picture.Bitmap();
  }
  // Taken now because the request, picture and all, is moved into the work on the next line; the
  // map below needs the size afterwards.
  const int width = request.Picture.Width(), height = request.Picture.Height();
  TSealCheckResult r = RunLong<TSealCheckResult>([request = std::move(request)](IProgress& progress) mutable {
    return RunSealCheck(std::move(request), &progress);
  });
  // Rows first, as numpy counts: cells(y, x) is the pixel x from the left in row y, so the array
  // indexes like the picture's own.
  py::array_t<bool> map({py::ssize_t{height}, py::ssize_t{width}});
  {
    // Made with the GIL held, since it checks the array; the writes through it are then plain
    // memory and can go on without the GIL.
    auto cells = map.mutable_unchecked<2>();
    const py::gil_scoped_release release;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) cells(y, x) = r.Check.PixelChanged(x, y);
  }
  py::kwargs extra;
  extra["map"] = map;
  // Without a seal there is nothing to rebuild from, hence None. Moving the picture out leaves
  // Restored empty, so r.Check must not be asked for it afterwards.
  extra["restored"] = r.Check.Sealed ? py::object(ArrayOf(std::make_shared<const TBitmap>(std::move(r.Check.Restored))))
                                     : py::object(py::none());
  return Result("SealCheck", SealCheckValues(picture.Name(), r.Check), extra);
}

// One picture of batch encrypt: refusals as the command line's before any
// work (writing over a file read, a format not written) raise; everything
// after is the row's failure, as in the command line's batch.
py::object BatchEncrypt(const TPathArg& source, const TPictureArg& watermarkArg, const TPathArg& output, bool report) {
  // Used for each picture of a batch with the same watermark, which is read again at every call
  // when it is a path.
  const TPictureIn watermark(watermarkArg);
  std::vector<TRoleFile> read{{"source", source.path}};
  // An array has no file that could be written over, so only a path joins the files to guard.
  if (watermark.Path()) read.push_back({"watermark", *watermark.Path()});
  // Outside the try, so this raises instead of filling a row, and it comes before the folder is
  // made or anything is written.
  RefuseWrites(read, {{"output", output.path}});
  std::optional<TEncryptReportFigures> figures;
  std::string error;
  long long ms = 0;
  {
    const py::gil_scoped_release release;
    TBitmap mark = watermark.Bitmap();  // a watermark that cannot be read stops the batch
    // Started after the watermark is read, so ms counts the folder, the source, the marking, the
    // writing and, when asked for, the report.
    const auto start = std::chrono::steady_clock::now();
    try {
      PrepareFolderFor(output.path);
      const TEncryptResult r = RunEncryptFile({source.path, std::move(mark), output.path});
      // Inside the try as well: a report that fails makes the row failed although the picture has
      // been written.
      if (report) figures = EncryptReportFiguresOf(*r.Source, *r.Watermark, *r.Marked);
    } catch (...) {
      // Any exception becomes the row's text. An empty text would read as success below, so
      // FailureText must give some words for every failure.
      error = FailureText(std::current_exception());
    }
    ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  }
  py::dict row;
  row["input"] = Text(source.path);
  row["output"] = Text(output.path);
  row["status"] = error.empty() ? "ok" : "failed";
  row["error"] = error.empty() ? py::object(py::none()) : py::object(Text(error));
  row["ms"] = ms;
  // Set only when the whole try block went through, so a failed row has no report columns.
  if (figures) AddEncryptReport(row, *figures);
  return Result("BatchRow", row);
}

std::string OutputName(const TPathArg& input, const TPathArg& dir, const std::string& format) {
  // No format means that the input's own name decides, and there is nothing to check.
  bool known = format.empty();
  // A format that can be read but not written is refused along with unknown names; the comparison
  // is exact, so case counts.
  for (const TPictureFormatNames& f : PictureFormats()) known = known || (f.written && format == f.name);
  if (!known) throw ERefused("format " + format + " is not a format written here");
  // Input a/photo.bmp and folder out give out/photo and then the extension. The name is only built
  // here; nothing is looked up or created.
  return dir.path + "/" + Stem(input.path) + "." + OutputExtension(input.path, format);
}

}  // namespace

}  // namespace tessaly::python

PYBIND11_MODULE(_tessaly, m) {
  using namespace tessaly;
  using namespace tessaly::python;
  m.doc() = "The compiled part of the tessaly package; import tessaly instead.";
  m.attr("__version__") = TESSALY_VERSION;
  // A program that imports this one works on pictures, often on several
  // threads: without it, two threads encrypting small arrays take longer
  // than one.
  KeepBigBuffers();

  // Derived from ValueError, so a caller who catches ValueError catches this too. The new
  // reference is kept in the global on purpose.
  gError = PyErr_NewExceptionWithDoc(
      "tessaly.Error",
      "What tessaly-cli would report as an error, with its text; .detail is its second line (the system's or "
      "the decoding library's own words), or None.",
      PyExc_ValueError, nullptr);
  if (!gError) throw py::error_already_set();
  // The class-wide default, so that detail can be read even on an Error raised from Python code;
  // SetError gives its instances their own.
  PyObject_SetAttrString(gError, "detail", Py_None);
  gNotWholeWarning = PyErr_NewExceptionWithDoc(
      "tessaly.NotWholeWarning",
      "The marked picture differs from the source beyond the hidden bits (decrypt, attack with marked=).",
      PyExc_UserWarning, nullptr);
  if (!gNotWholeWarning) throw py::error_already_set();
  // The module takes a reference of its own, so deleting the name from the module does not leave
  // SetError with a dead object.
  m.attr("Error") = py::handle(gError);
  m.attr("NotWholeWarning") = py::handle(gNotWholeWarning);
  // Registered after both types exist, since the translator raises through gError.
  py::register_exception_translator(&TranslateErrors);
  // release gives the reference up to the global; without it the temporary would drop it at the
  // end of the line. A failing import throws and makes the import of this module fail.
  gResults = py::module_::import("tessaly._results").release().ptr();

  // No constructor is bound, so Python gets these only from a RecordLists. Both classes are
  // registered before the functions that return them are called.
  py::class_<TPyRecordList>(m, "RecordList",
                            "One record list of a pass, as the program's list window shows it: len() lines, "
                            "each read (as a str) when indexed.")
      .def("__len__", &TPyRecordList::Size)
      .def("__getitem__", &TPyRecordList::Get, py::arg("index"))
      .def("__repr__", [](const TPyRecordList& l) { return "<RecordList of " + std::to_string(l.Size()) + " lines>"; });
  py::class_<TPyRecordLists>(m, "RecordLists", "The three record lists a pass with lists=True keeps.")
      .def_property_readonly(
          "unsort", [](const TPyRecordLists& l) { return l.List(l.owner->lists.Unsort); },
          "Unsort.txt: every source pixel, value first, in raster order.")
      .def_property_readonly(
          "sort", [](const TPyRecordLists& l) { return l.List(l.owner->lists.Sort); },
          "Sort.txt: the same lines ranked darkest first.")
      .def_property_readonly(
          "new_picture", [](const TPyRecordLists& l) { return l.List(l.owner->lists.NewPicture); },
          "NewPicture.txt: the carriers with their new values, or the bytes got back.")
      .def(
          "save", [](const TPyRecordLists& l, const TPathArg& dir) { l.Save(dir.path); }, py::arg("folder"),
          "Writes Unsort.txt, Sort.txt and NewPicture.txt into folder (created when missing), as "
          "tessaly-cli encrypt --lists does.");

  m.def("load", &Load, py::arg("path"), py::arg("metadata") = false, py::arg("as_gray") = false,
        "Reads a picture file (BMP, PNG, JPEG, TIFF or WebP) as an (H, W, 3) uint8\n"
        "array, R, G, B rows from the top; with as_gray=True as an (H, W) uint8 grey\n"
        "array, the grey level of each pixel as a watermark is read (a grey picture\n"
        "gives its own levels back). With metadata=True, returns (array, dict)\n"
        "where the dict holds the file's colour profile, EXIF and XMP as bytes (keys\n"
        "iccProfile, exif, xmp; None where the file has none).");
  m.def("save", &Save, py::arg("path"), py::arg("picture"), py::arg("metadata") = py::none(),
        "Writes an (H, W, 3) R, G, B or (H, W) grey uint8 array losslessly, by the\n"
        "name's extension: .png, .tif, .webp, else a 24-bit BMP; names of lossy\n"
        "formats (.jpg) are refused. The file is written unnamed and linked into\n"
        "place when whole, so it is never left half written, and a process killed\n"
        "meanwhile leaves nothing behind. metadata: a dict as load(..., metadata=True)\n"
        "gives.");
  m.def("info", &Info, py::arg("path"),
        "What a picture file is and what it can carry, a PictureInfo: as tessaly-cli\n"
        "info --json (as_dict()), its keys as attributes: format, header,\n"
        "bits_per_pixel, compression, width, height, capacity, largest_square,\n"
        "icc_profile, exif, xmp, ...");
  m.def("encrypt", &Encrypt, py::arg("source"), py::arg("watermark"), py::arg("lists") = false,
        "Hides the watermark (at most 255 x 255 pixels, best grey) in the source and\n"
        "returns the marked picture as an (H, W, 3) uint8 array, as tessaly-cli\n"
        "encrypt does. Pictures are arrays ((H, W, 3) R, G, B or (H, W) grey, uint8)\n"
        "or paths. With lists=True, returns (marked, RecordLists), the record lists\n"
        "the program shows, each line read when indexed.");
  m.def("decrypt", &Decrypt, py::arg("source"), py::arg("marked"), py::arg("lists") = false,
        "Gets the watermark back from the marked picture and its untouched source, as\n"
        "an (H, W) uint8 grey array, as tessaly-cli decrypt does; warns\n"
        "(NotWholeWarning) when the marked picture differs from the source beyond the\n"
        "hidden bits; raises tessaly.Error when it carries no watermark (it is the\n"
        "source itself, or its header gives a size of 0). With lists=True, returns\n"
        "(watermark, RecordLists).");
  m.def("compare", &CompareOf, py::arg("a"), py::arg("b"),
        "How far picture b is from a, a Comparison: as tessaly-cli compare --json\n"
        "(as_dict()), its keys as attributes: width_a, ..., same_size, pixels_differing,\n"
        "max_change_r/g/b, mse, psnr, identical, ssim, grey, and for grey pictures\n"
        "bit_error_rate and nc.");
  m.def("verify", &Verify, py::arg("source"), py::arg("marked"), py::arg("watermark") = py::none(),
        "Is the marked picture whole? A Wholeness: as tessaly-cli verify --json\n"
        "(as_dict()), its keys as attributes: same_size, whole, tampered_pixels, box,\n"
        "tampered_carriers (source and marked None for arrays); and tamper_map: the\n"
        "map as an (H, W, 3) array (the source in dim grey, changed pixels red,\n"
        "changed carriers orange), None when the sizes differ.");
  m.def("analyze", &Analyze, py::arg("picture"),
        "The steganalysis estimates per channel and the histograms, an Analysis: as\n"
        "tessaly-cli analyze --json (as_dict()), its keys as attributes: file (None\n"
        "for an array), width, height, channels, histogram.");
  m.def("bitplane", &BitplaneOf, py::arg("picture"), py::arg("channel"), py::arg("bit"),
        "One bit (0 the lowest to 7) of one channel (r, g, b or grey) as an (H, W)\n"
        "uint8 array, 255 where the bit is set and 0 elsewhere, as tessaly-cli\n"
        "bitplane draws it.");
  // The defaults belong to scheme hidden. watermark is optional here only because robust takes
  // none; Attack itself checks which arguments go together.
  m.def("attack", &Attack, py::arg("source"), py::arg("watermark") = py::none(), py::arg("attacks") = py::none(),
        py::arg("seed") = 1, py::arg("jobs") = py::none(), py::arg("marked") = py::none(), py::arg("scheme") = "hidden",
        py::arg("text") = py::none(), py::arg("key") = py::none(),
        "Hides the watermark in the source (or takes marked), puts the marked picture\n"
        "through each attack and returns an AttackRow per attacked picture (attack,\n"
        "strength, psnr, ssim, bit_error_rate, nc, ncc, header, exact), each as_dict()\n"
        "a row of tessaly-cli attack --json: pandas.DataFrame([r.as_dict() for r in\n"
        "tessaly.attack(...)]) is its table. Ctrl-C stops it. attacks:\n"
        "'standard' (the default), 'all', 'sharing' or names like 'jpeg:85,noise:2';\n"
        "jobs: threads, one per core when None or 0. scheme='robust' marks the\n"
        "source with the robust mark of text (and key) instead, no watermark: its rows have\n"
        "attack, strength, psnr, ssim, bit_error_rate (raw bits) and read; attacks\n"
        "'sharing' by default.");
  // Everything after the source must be named, so that a bare string cannot be taken for the text
  // when the id or the key was meant.
  m.def("robust_mark", &RobustMarkOf, py::arg("source"), py::kw_only(), py::arg("text") = py::none(),
        py::arg("id") = py::none(), py::arg("key") = py::none(), py::arg("strength") = kRobustDefaultStrength,
        "Hides 64 bits with the robust mark, which survives JPEG and WebP, resizing,\n"
        "cropping, small rotations, tone changes, noise and blur, and returns the\n"
        "marked picture as an (H, W, 3) uint8 array, as tessaly-cli robust-mark does.\n"
        "text: 1 to 8 bytes of UTF-8, or id: an int below 2**64 (or its decimal or 0x\n"
        "text), one of them. key: any text; None is the public default key, which\n"
        "anyone can read and write with. strength: 0.25 to 4 (1: PSNR 40 dB or more).\n"
        "The source needs 256 x 256 pixels or more. Mark with this first, then\n"
        "encrypt: the other order destroys the hidden bits.");
  m.def("robust_read", &RobustReadOf, py::arg("picture"), py::kw_only(), py::arg("key") = py::none(),
        "Reads the robust mark without the original, a RobustReading: as tessaly-cli\n"
        "robust-read --json (as_dict()), its keys as attributes: picture (None for an\n"
        "array), found, text, id, confidence, scale, rotation, offset; all None but\n"
        "picture and found when no mark of this key is found. A wrong payload is\n"
        "never given. Ctrl-C stops it.");
  m.def("seal", &SealOf, py::arg("picture"), py::kw_only(), py::arg("key") = py::none(),
        py::arg("block") = kSealDefaultBlock,
        "Seals the picture with a fragile keyed mark in its two lowest bits and returns\n"
        "it as an (H, W, 3) uint8 array, as tessaly-cli seal does. seal_check reads it\n"
        "without the original. key: any text; None is the public default key. block:\n"
        "the side of the seal's blocks, 4 to 32. Keep it lossless; make a robust mark\n"
        "first, then the seal: encrypt after a seal breaks it.");
  m.def("seal_check", &SealCheckOf, py::arg("picture"), py::kw_only(), py::arg("key") = py::none(),
        "Checks the seal without the original, a SealCheck: as tessaly-cli seal-check\n"
        "--json (as_dict()), its keys as attributes: picture (None for an array),\n"
        "sealed, whole, changed_fraction, changed_blocks, block_size, restored_blocks,\n"
        "unrestored_blocks, cropped, original_width, original_height, offset_x,\n"
        "offset_y (None when no seal of this key is found); map: an (H, W) bool array,\n"
        "True in the changed blocks; restored: the picture with its changed blocks\n"
        "rebuilt, an (H, W, 3) uint8 array (None without a seal). Ctrl-C stops it.");
  // The leading underscore marks this and the two below as the package's own helpers; they have no
  // help text.
  m.def("_batch_encrypt", &BatchEncrypt, py::arg("source"), py::arg("watermark"), py::arg("out"),
        py::arg("report") = false);
  m.def(
      "_folder_pictures",
      [](const TPathArg& dir) {
        std::vector<std::string> files;
        {
          // Reading a folder may wait for the disk, so other threads run meanwhile; the names
          // become Python strings only after the GIL is back.
          const py::gil_scoped_release release;
          files = FolderPictures(dir.path);
        }
        py::list names;
        for (const std::string& f : files) names.append(Text(f));
        return names;
      },
      py::arg("folder"));
  m.def(
      "_output_name",
      [](const TPathArg& input, const TPathArg& dir, const std::string& format) {
        // Only puts strings together, so the GIL is kept.
        return Text(OutputName(input, dir, format));
      },
      py::arg("picture"), py::arg("folder"), py::arg("format") = "");
}
