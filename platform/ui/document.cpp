#include "vzk/ui/document.h"

#include <QMdiSubWindow>
#include <algorithm>

#include "vzk/ui/archive.h"
#include "vzk/ui/frame.h"
#include "vzk/ui/ids.h"
#include "vzk/ui/notifier.h"

namespace vzk::ui {

VZK_IMPLEMENT_DYNAMIC(Document, CommandTarget)
VZK_IMPLEMENT_DYNAMIC(View, CommandTarget)
VZK_IMPLEMENT_DYNAMIC(App, CommandTarget)

namespace {
App* g_app = nullptr;
}

Document::Document() = default;

Document::~Document() {
  for (View* v : views_) v->document_ = nullptr;
}

bool Document::OnNewDocument() {
  title_.clear();
  path_.clear();
  modified_ = false;
  return true;
}

bool Document::OnOpenDocument(const std::string& path) {
  Archive ar = Archive::LoadFile(path);
  if (ar.ok()) Serialize(ar);
  if (!ar.ok()) {
    MessageBox(nullptr, "The document " + path + " cannot be opened: " + ar.error(), "", kMbOk | kMbIconExclamation);
    return false;
  }
  path_ = path;
  const size_t slash = path.find_last_of('/');
  title_ = slash == std::string::npos ? path : path.substr(slash + 1);
  modified_ = false;
  return true;
}

bool Document::OnSaveDocument(const std::string& path) {
  Archive ar;
  Serialize(ar);
  std::string error;
  if (!ar.ok() || !ar.SaveFile(path, &error)) {
    MessageBox(nullptr, "The document cannot be saved: " + (ar.ok() ? error : ar.error()), "",
               kMbOk | kMbIconExclamation);
    return false;
  }
  path_ = path;
  modified_ = false;
  return true;
}

void Document::OnCloseDocument() {
  if (closing_) return;
  closing_ = true;
  // Deleting the last frame deletes this document (View's destructor); copy first.
  std::vector<View*> views = views_;
  if (views.empty()) {
    if (template_ != nullptr) template_->Remove(this);
    return;
  }
  for (View* v : views)
    if (ChildFrame* f = v->GetParentFrame()) {
      if (f->SubWindow() != nullptr) {
        f->SubWindow()->setAttribute(Qt::WA_DeleteOnClose);
        delete f->SubWindow();
      } else {
        delete f;
      }
    }
}

void Document::SetTitle(std::string title) {
  title_ = std::move(title);
  for (View* v : views_)
    if (ChildFrame* f = v->GetParentFrame()) {
      f->setWindowTitle(QString::fromUtf8(title_));
      if (f->SubWindow() != nullptr) f->SubWindow()->setWindowTitle(QString::fromUtf8(title_));
    }
}

void Document::UpdateAllViews(View* sender, intptr_t hint) {
  for (View* v : std::vector<View*>(views_))
    if (v != sender) v->OnUpdate(sender, hint);
}

void Document::AddView(View* v) {
  views_.push_back(v);
  v->document_ = this;
}

void Document::RemoveView(View* v) {
  views_.erase(std::remove(views_.begin(), views_.end(), v), views_.end());
  v->document_ = nullptr;
  if (views_.empty() && template_ != nullptr) template_->Remove(this);  // deletes this
}

View::View() = default;

View::~View() {
  if (document_ != nullptr) document_->RemoveView(this);
}

void View::OnInitialUpdate() { OnUpdate(nullptr, 0); }

void View::OnUpdate(View*, intptr_t) { update(); }

DocTemplate::DocTemplate(uint32_t resourceId, std::string texts, const RuntimeClass* document,
                         const RuntimeClass* frame, const RuntimeClass* view)
    : resourceId_(resourceId), texts_(std::move(texts)), documentClass_(document), frameClass_(frame),
      viewClass_(view) {}

DocTemplate::~DocTemplate() { CloseAllDocuments(); }

std::string DocTemplate::GetDocString(DocString which) const {
  size_t start = 0;
  for (int i = 0; i < static_cast<int>(which); ++i) {
    const size_t nl = texts_.find('\n', start);
    if (nl == std::string::npos) return "";
    start = nl + 1;
  }
  const size_t end = texts_.find('\n', start);
  return texts_.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

Document* DocTemplate::OpenDocumentFile(MainFrame* main, const std::string& path) {
  if (main == nullptr || documentClass_ == nullptr || frameClass_ == nullptr || viewClass_ == nullptr) return nullptr;
  std::unique_ptr<Object> d = documentClass_->CreateObject();
  std::unique_ptr<Object> f = frameClass_->CreateObject();
  std::unique_ptr<Object> v = viewClass_->CreateObject();
  auto* doc = DynamicDowncast<Document>(d.get());
  auto* frame = DynamicDowncast<ChildFrame>(f.get());
  auto* view = DynamicDowncast<View>(v.get());
  if (doc == nullptr || frame == nullptr || view == nullptr) {
    MessageBox(main, "A window of this kind cannot be made.", "", kMbOk | kMbIconStop);
    return nullptr;
  }
  d.release();
  std::unique_ptr<Document> owned(doc);
  owned->template_ = this;
  const bool ok = path.empty() ? owned->OnNewDocument() : owned->OnOpenDocument(path);
  if (!ok) return nullptr;  // the three objects go with their owners here
  if (path.empty() && owned->Title().empty()) {
    const std::string base = GetDocString(kDocName);
    owned->SetTitle((base.empty() ? std::string("Untitled") : base) + std::to_string(++untitled_));
  }
  documents_.push_back(std::move(owned));
  f.release();
  v.release();
  frame->SetView(view);
  doc->AddView(view);
  main->AddChildFrame(frame);
  frame->setWindowTitle(QString::fromUtf8(doc->Title()));
  frame->SubWindow()->setWindowTitle(QString::fromUtf8(doc->Title()));
  frame->OnCreateFrame();
  view->OnInitialUpdate();
  frame->SubWindow()->show();
  main->MDIActivate(frame);
  return doc;
}

std::vector<Document*> DocTemplate::Documents() const {
  std::vector<Document*> out;
  for (auto& d : documents_) out.push_back(d.get());
  return out;
}

void DocTemplate::CloseAllDocuments() {
  for (Document* d : Documents()) d->OnCloseDocument();
  documents_.clear();
}

void DocTemplate::Remove(Document* doc) {
  for (auto it = documents_.begin(); it != documents_.end(); ++it)
    if (it->get() == doc) {
      std::unique_ptr<Document> gone = std::move(*it);
      documents_.erase(it);
      return;  // gone deletes the document here
    }
}

App::App() {
  g_app = this;
  OnCommand(kCmdFileNew, [this]() { OnFileNew(); });
}

App::~App() {
  CloseAllDocuments();
  if (g_app == this) g_app = nullptr;
}

App* App::Current() { return g_app; }

void App::AddDocTemplate(std::unique_ptr<DocTemplate> t) { templates_.push_back(std::move(t)); }

Document* App::OnFileNew() {
  if (templates_.empty()) return nullptr;
  return templates_.front()->OpenDocumentFile(mainFrame_, "");
}

Document* App::OpenDocumentFile(const std::string& path) {
  if (templates_.empty()) return nullptr;
  return templates_.front()->OpenDocumentFile(mainFrame_, path);
}

std::vector<Document*> App::Documents() const {
  std::vector<Document*> out;
  for (auto& t : templates_)
    for (Document* d : t->Documents()) out.push_back(d);
  return out;
}

void App::CloseAllDocuments() {
  for (auto& t : templates_) t->CloseAllDocuments();
}

}  // namespace vzk::ui
