#pragma once
// Drives GTK's file chooser inside a wxFileDialog as a person does, through the chooser's own
// interface: choose a filter in its list, go into a folder, see what its file list shows,
// select a file and press Open. The GTK functions are looked up in the library wxWidgets has
// loaded (the build has no GTK development headers); `available()` is false where one is missing.

#include <dlfcn.h>
#include <wx/filedlg.h>

#include <cstddef>
#include <string>
#include <vector>

namespace wiztest {

class ChooserDriver {
 public:
  explicit ChooserDriver(wxFileDialog& dialog) : chooser_(dialog.GetHandle()) {}

  bool available() const {
    return chooser_ != nullptr && setFolder_ && listFilters_ && freeList_ && setFilter_ && selectFile_ && respond_ &&
           forall_ && isA_ && containerType_ && treeViewType_ && treeModel_ && firstRow_ && nextRow_ && columns_ &&
           columnType_ && rowValues_ && release_;
  }

  // Goes into `folder`, as double-clicking it or typing it in the location bar does.
  bool goTo(const std::string& folder) { return setFolder_(chooser_, folder.c_str()) != 0; }

  // Chooses the filter at `index` (from 0) in the chooser's list.
  bool chooseFilter(std::size_t index) {
    List* filters = listFilters_(chooser_);
    List* at = filters;
    for (std::size_t i = 0; at != nullptr && i < index; ++i) at = at->next;
    if (at != nullptr) setFilter_(chooser_, at->data);
    freeList_(filters);
    return at != nullptr;
  }

  // The names the chooser's file list shows now.
  std::vector<std::string> listedNames() {
    std::vector<void*> views;
    collectTreeViews(chooser_, views);
    std::vector<std::string> names;
    for (void* view : views) addRows(treeModel_(view), names);
    return names;
  }

  // Selects `path` in the list and presses Open.
  bool open(const std::string& path) {
    if (selectFile_(chooser_, path.c_str()) == 0) return false;
    constexpr int kAccept = -3;
    respond_(chooser_, kAccept);
    return true;
  }

 private:
  struct List {
    void* data;
    List* next;
  };
  struct Row {
    int stamp;
    void* userData[3];
  };
  using Type = std::size_t;
  static constexpr Type kStringType = 16 << 2;

  template <class Function>
  static Function* find(const char* name) {
    return reinterpret_cast<Function*>(::dlsym(RTLD_DEFAULT, name));
  }

  void collectTreeViews(void* widget, std::vector<void*>& views) {
    if (isA_(widget, treeViewType_()) != 0) views.push_back(widget);
    if (isA_(widget, containerType_()) == 0) return;
    struct Walk {
      ChooserDriver* driver;
      std::vector<void*>* views;
    } walk{this, &views};
    forall_(widget, [](void* child, void* data) {
      auto* w = static_cast<Walk*>(data);
      w->driver->collectTreeViews(child, *w->views);
    }, &walk);
  }

  void addRows(void* model, std::vector<std::string>& names) {
    if (model == nullptr) return;
    const int count = columns_(model);
    Row row{};
    for (bool more = firstRow_(model, &row) != 0; more; more = nextRow_(model, &row) != 0) {
      for (int column = 0; column < count; ++column) {
        if (columnType_(model, column) != kStringType) continue;
        char* text = nullptr;
        rowValues_(model, &row, column, &text, -1);
        if (text != nullptr) names.emplace_back(text);
        release_(text);
      }
    }
  }

  void* chooser_;
  int (*setFolder_)(void*, const char*) = find<int(void*, const char*)>("gtk_file_chooser_set_current_folder");
  List* (*listFilters_)(void*) = find<List*(void*)>("gtk_file_chooser_list_filters");
  void (*freeList_)(List*) = find<void(List*)>("g_slist_free");
  void (*setFilter_)(void*, void*) = find<void(void*, void*)>("gtk_file_chooser_set_filter");
  int (*selectFile_)(void*, const char*) = find<int(void*, const char*)>("gtk_file_chooser_select_filename");
  void (*respond_)(void*, int) = find<void(void*, int)>("gtk_dialog_response");
  void (*forall_)(void*, void (*)(void*, void*), void*) =
      find<void(void*, void (*)(void*, void*), void*)>("gtk_container_forall");
  int (*isA_)(void*, Type) = find<int(void*, Type)>("g_type_check_instance_is_a");
  Type (*containerType_)() = find<Type()>("gtk_container_get_type");
  Type (*treeViewType_)() = find<Type()>("gtk_tree_view_get_type");
  void* (*treeModel_)(void*) = find<void*(void*)>("gtk_tree_view_get_model");
  int (*firstRow_)(void*, Row*) = find<int(void*, Row*)>("gtk_tree_model_get_iter_first");
  int (*nextRow_)(void*, Row*) = find<int(void*, Row*)>("gtk_tree_model_iter_next");
  int (*columns_)(void*) = find<int(void*)>("gtk_tree_model_get_n_columns");
  Type (*columnType_)(void*, int) = find<Type(void*, int)>("gtk_tree_model_get_column_type");
  void (*rowValues_)(void*, Row*, ...) = find<void(void*, Row*, ...)>("gtk_tree_model_get");
  void (*release_)(void*) = find<void(void*)>("g_free");
};

}  // namespace wiztest
