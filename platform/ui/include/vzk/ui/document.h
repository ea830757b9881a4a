#pragma once
// Documents, views, document templates and the application object. A template names the
// run-time classes of its document, child frame and view; File New and opening a file make
// one of each through it. A document lives while it has views: closing its last frame
// closes it.
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "vzk/ui/command.h"

namespace vzk::ui {

class Archive;
class ChildFrame;
class DocTemplate;
class MainFrame;
class View;

class Document : public CommandTarget {
  VZK_DECLARE_DYNAMIC(Document)

 public:
  Document();
  ~Document() override;

  // A new, empty document; the base clears the title and path and returns true.
  virtual bool OnNewDocument();
  // Reads path through Serialize; false (with the reason shown by the notifier) when the
  // file cannot be read or Serialize left the archive failed.
  virtual bool OnOpenDocument(const std::string& path);
  virtual bool OnSaveDocument(const std::string& path);
  // Closes every frame of the document, which deletes it.
  virtual void OnCloseDocument();

  const std::string& Title() const { return title_; }
  void SetTitle(std::string title);
  const std::string& PathName() const { return path_; }
  void SetPathName(std::string path) { path_ = std::move(path); }
  bool IsModified() const { return modified_; }
  void SetModifiedFlag(bool on = true) { modified_ = on; }

  DocTemplate* GetDocTemplate() const { return template_; }
  const std::vector<View*>& Views() const { return views_; }
  void UpdateAllViews(View* sender, intptr_t hint = 0);

 private:
  friend class DocTemplate;
  friend class View;
  void AddView(View* v);
  void RemoveView(View* v);

  DocTemplate* template_ = nullptr;
  std::vector<View*> views_;
  std::string title_;
  std::string path_;
  bool modified_ = false;
  bool closing_ = false;
};

class View : public QWidget, public CommandTarget {
  VZK_DECLARE_DYNAMIC(View)

 public:
  View();
  ~View() override;

  Document* GetDocument() const { return document_; }
  ChildFrame* GetParentFrame() const { return frame_; }

  // Once, after the view is in its frame and bound to its document; the base calls
  // OnUpdate(nullptr, 0).
  virtual void OnInitialUpdate();
  // When the document asks its views to show a change; the base repaints.
  virtual void OnUpdate(View* sender, intptr_t hint);

 private:
  friend class DocTemplate;
  friend class ChildFrame;
  friend class Document;
  Document* document_ = nullptr;
  ChildFrame* frame_ = nullptr;
};

class DocTemplate {
 public:
  // texts: "\n"-separated window title, document name, File New name, filter name, filter
  // extension, file type id, file type name. The three classes must be creatable by name
  // and derive from Document, ChildFrame and View.
  DocTemplate(uint32_t resourceId, std::string texts, const RuntimeClass* document, const RuntimeClass* frame,
              const RuntimeClass* view);
  ~DocTemplate();

  enum DocString { kWindowTitle, kDocName, kFileNewName, kFilterName, kFilterExt, kRegFileTypeId, kRegFileTypeName };
  std::string GetDocString(DocString which) const;
  uint32_t ResourceId() const { return resourceId_; }

  // Makes a document with its frame and view inside main; path empty for a new one. Returns
  // the document, or nullptr when a class could not be made or the document refused (the
  // notifier then showed why).
  Document* OpenDocumentFile(MainFrame* main, const std::string& path);
  std::vector<Document*> Documents() const;
  void CloseAllDocuments();

 private:
  friend class Document;
  void Remove(Document* doc);

  uint32_t resourceId_;
  std::string texts_;
  const RuntimeClass* documentClass_;
  const RuntimeClass* frameClass_;
  const RuntimeClass* viewClass_;
  std::vector<std::unique_ptr<Document>> documents_;
  int untitled_ = 0;
};

// The application: templates, main frame, application commands (last in every route).
class App : public CommandTarget {
  VZK_DECLARE_DYNAMIC(App)

 public:
  App();
  ~App() override;
  // The one application object of the process, or nullptr.
  static App* Current();

  void AddDocTemplate(std::unique_ptr<DocTemplate> t);
  const std::vector<std::unique_ptr<DocTemplate>>& Templates() const { return templates_; }

  void SetMainFrame(MainFrame* frame) { mainFrame_ = frame; }
  MainFrame* GetMainFrame() const { return mainFrame_; }

  // File New through the first template; nullptr when there is none or it failed.
  Document* OnFileNew();
  Document* OpenDocumentFile(const std::string& path);
  std::vector<Document*> Documents() const;
  void CloseAllDocuments();

 private:
  std::vector<std::unique_ptr<DocTemplate>> templates_;
  MainFrame* mainFrame_ = nullptr;
};

}  // namespace vzk::ui
