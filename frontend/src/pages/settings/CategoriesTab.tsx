// The "Kategoriler" tab of the settings: adding, renaming, archiving, bringing back and merging the book's categories.
import { useMutation, useQuery } from "@tanstack/react-query";
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { LoadingState } from "../../app/databaseWait";
import { ledgerApi, ledgerKeys } from "../../bridge/api_ledger_a";
import { ledgerApiB, type CategoryView } from "../../bridge/api_ledger_b";
import type { CommandErrorReply } from "../../bridge/errors";
import { useActiveBook, useRefreshData, useWorkspace } from "../../app/hooks";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/Card";
import { categoryLabel, categoryOptions } from "../../components/categoryLabel";
import { ChoiceGroup } from "../../components/ChoiceGroup";
import { cn } from "../../components/cn";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../../components/Dialog";
import { Field } from "../../components/Field";
import { Notice } from "../../components/Notice";
import { SelectBox } from "../../components/SelectBox";
import { TextInput } from "../../components/TextInput";
import { useToast } from "../../components/Toast";
import { formatCount } from "../../format/numbers";
import { errorText } from "../../i18n/errorText";

export const CATEGORY_NAME_MAX = 60;

type Side = "expense" | "income";

interface Editor {
  category: CategoryView;
  mode: "rename" | "child";
  text: string;
}

/** A failure shown in the tab's notice, with what caused it: opening the editor clears only those of adding and renaming. */
interface Failure {
  source: "edit" | "archive";
  error: CommandErrorReply;
}

export function CategoriesTab() {
  const { data: workspace } = useWorkspace();
  // Keyed by the book, so that another active book starts with its own side, editor and texts.
  return workspace?.activeBook ? <BookCategories key={workspace.activeBook.id} /> : null;
}

function BookCategories() {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const [side, setSide] = useState<Side>("expense");
  const [newName, setNewName] = useState("");
  const [editor, setEditor] = useState<Editor | null>(null);
  const [merging, setMerging] = useState<CategoryView | null>(null);
  const [failure, setFailure] = useState<Failure | null>(null);
  const income = side === "income";

  const categories = useQuery<CategoryView[], CommandErrorReply>({
    queryKey: ledgerKeys.categories(book.id, income, true),
    queryFn: () => ledgerApi.listCategories(book.id, income, true),
  });

  const add = useMutation<unknown, CommandErrorReply, { name: string; parentId: number | null; fromEditor: boolean }>({
    mutationFn: ({ name, parentId }) => ledgerApi.addCategory(book.id, income, name, parentId),
    onMutate: () => setFailure(null),
    onError: (error) => setFailure({ source: "edit", error }),
    onSuccess: async (_reply, { fromEditor }) => {
      if (!fromEditor) setNewName("");
      await refresh();
      toast(t("categoriesTab.added"));
      setEditor(null);
    },
  });
  const rename = useMutation<unknown, CommandErrorReply, { categoryId: number; name: string }>({
    mutationFn: ({ categoryId, name }) => ledgerApiB.renameCategory(book.id, categoryId, name),
    onMutate: () => setFailure(null),
    onError: (error) => setFailure({ source: "edit", error }),
    onSuccess: async () => {
      await refresh();
      toast(t("categoriesTab.renamed"));
      setEditor(null);
    },
  });
  const bringBack = useMutation<unknown, CommandErrorReply, number>({
    mutationFn: (categoryId) => ledgerApiB.setCategoryArchived(book.id, categoryId, false),
    onMutate: () => setFailure(null),
    onError: (error) => setFailure({ source: "archive", error }),
    onSuccess: async () => {
      await refresh();
      toast(t("categoriesTab.unarchived"));
      setEditor(null);
    },
  });
  const archive = useMutation<unknown, CommandErrorReply, number>({
    mutationFn: (categoryId) => ledgerApiB.setCategoryArchived(book.id, categoryId, true),
    onMutate: () => setFailure(null),
    onError: (error) => setFailure({ source: "archive", error }),
    onSuccess: async (_reply, categoryId) => {
      await refresh();
      toast(t("categoriesTab.archived"), { label: t("common.undo"), onAction: () => bringBack.mutate(categoryId) });
    },
  });
  const busy = add.isPending || rename.isPending || archive.isPending || bringBack.isPending;

  const list = categories.data ?? [];
  const active = list.filter((category) => !category.archived);
  const archived = list.filter((category) => category.archived);
  const sideLabel = t(income ? "categoriesTab.income" : "categoriesTab.expense");

  const openEditor = (category: CategoryView, mode: Editor["mode"]) => {
    if (failure?.source === "edit") setFailure(null);
    setEditor({ category, mode, text: mode === "rename" ? category.name : "" });
  };

  const submitNew = (event: FormEvent) => {
    event.preventDefault();
    if (newName.trim() === "" || busy) return;
    add.mutate({ name: newName, parentId: null, fromEditor: false });
  };

  const submitEditor = (event: FormEvent) => {
    event.preventDefault();
    if (!editor || editor.text.trim() === "" || busy) return;
    if (editor.mode === "rename") rename.mutate({ categoryId: editor.category.id, name: editor.text });
    else add.mutate({ name: editor.text, parentId: editor.category.id, fromEditor: true });
  };

  return (
    <div className="flex flex-col gap-6">
      <Card>
        <CardHeader>
          <CardTitle>{t("categoriesTab.title")}</CardTitle>
          <CardDescription>{t("categoriesTab.description")}</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-5">
          <ChoiceGroup
            legend={t("categoriesTab.sideLegend")}
            legendHidden
            value={side}
            onChange={(value) => {
              setSide(value);
              setEditor(null);
            }}
            options={[
              { value: "expense", label: t("categoriesTab.expense") },
              { value: "income", label: t("categoriesTab.income") },
            ]}
          />
          <form className="flex flex-col gap-3 sm:flex-row sm:items-end" onSubmit={submitNew} aria-label={t("categoriesTab.newLabel")} noValidate>
            <div className="flex-1">
              <Field id="category-new" label={t("categoriesTab.newLabel")}>
                <TextInput
                  id="category-new"
                  maxLength={CATEGORY_NAME_MAX}
                  value={newName}
                  onChange={(event) => setNewName(event.target.value)}
                />
              </Field>
            </div>
            <Button type="submit" className="min-h-11" disabled={newName.trim() === "" || busy}>
              {t("common.add")}
            </Button>
          </form>
          {categories.error && (
            <Notice tone="danger" title={t("common.loadFailed")}>
              {errorText(t, categories.error)}
            </Notice>
          )}
          {categories.isLoading && <LoadingState />}
          {failure && (
            <Notice tone="danger" title={t("common.actionFailed")}>
              {errorText(t, failure.error)}
            </Notice>
          )}
          <ul aria-label={sideLabel} className="flex flex-col divide-y divide-border">
            {active.map((category) => {
              const name = category.name;
              const editing = editor?.category.id === category.id ? editor : null;
              return (
                <li key={category.id} className={cn("flex flex-col gap-2 py-2", category.parentId !== null && "pl-8")}>
                  <div className="flex flex-wrap items-center gap-2">
                    <span className="text-lg">{name}</span>
                    {category.entryCount > 0 && (
                      <span className="text-sm text-muted-foreground">
                        {t("categoriesTab.entries", { n: formatCount(category.entryCount) })}
                      </span>
                    )}
                    <span className="flex-1" />
                    <Button variant="ghost" size="sm" aria-label={t("categoriesTab.renameOf", { name })} onClick={() => openEditor(category, "rename")}>
                      {t("categoriesTab.rename")}
                    </Button>
                    {category.parentId === null && (
                      <Button variant="ghost" size="sm" aria-label={t("categoriesTab.addChildOf", { name })} onClick={() => openEditor(category, "child")}>
                        {t("categoriesTab.addChild")}
                      </Button>
                    )}
                    {category.entryCount > 0 && (
                      <Button variant="ghost" size="sm" aria-label={t("categoriesTab.mergeOf", { name })} onClick={() => setMerging(category)}>
                        {t("categoriesTab.merge")}
                      </Button>
                    )}
                    <Button
                      variant="ghost"
                      size="sm"
                      aria-label={t("categoriesTab.archiveOf", { name })}
                      disabled={busy}
                      onClick={() => archive.mutate(category.id)}
                    >
                      {t("categoriesTab.archive")}
                    </Button>
                  </div>
                  {editing && (
                    <form className="flex flex-col gap-2 sm:flex-row" onSubmit={submitEditor} noValidate>
                      <TextInput
                        autoFocus
                        maxLength={CATEGORY_NAME_MAX}
                        aria-label={t(editing.mode === "rename" ? "categoriesTab.renameInput" : "categoriesTab.childInput", { name })}
                        value={editing.text}
                        onChange={(event) => setEditor({ ...editing, text: event.target.value })}
                      />
                      <Button type="submit" className="min-h-11" disabled={editing.text.trim() === "" || busy}>
                        {t(editing.mode === "rename" ? "common.save" : "common.add")}
                      </Button>
                      <Button variant="outline" className="min-h-11" onClick={() => setEditor(null)}>
                        {t("common.cancel")}
                      </Button>
                    </form>
                  )}
                </li>
              );
            })}
          </ul>
        </CardContent>
      </Card>

      {archived.length > 0 && (
        <Card>
          <CardHeader>
            <CardTitle>{t("categoriesTab.archivedTitle")}</CardTitle>
            <CardDescription>{t("categoriesTab.archivedText")}</CardDescription>
          </CardHeader>
          <CardContent>
            <ul aria-label={t("categoriesTab.archivedTitle")} className="flex flex-col divide-y divide-border">
              {archived.map((category) => (
                <li key={category.id} className="flex flex-wrap items-center gap-3 py-2">
                  <span>{categoryLabel(category, list)}</span>
                  <Badge variant="outline">{t("categoriesTab.archivedBadge")}</Badge>
                  <span className="flex-1" />
                  <Button
                    variant="outline"
                    className="min-h-11"
                    aria-label={t("categoriesTab.unarchiveOf", { name: category.name })}
                    disabled={busy}
                    onClick={() => bringBack.mutate(category.id)}
                  >
                    {t("categoriesTab.unarchive")}
                  </Button>
                </li>
              ))}
            </ul>
          </CardContent>
        </Card>
      )}

      {merging && (
        <MergeCategoryDialog
          source={merging}
          candidates={active}
          onClose={() => setMerging(null)}
        />
      )}
    </div>
  );
}

export interface MergeCategoryDialogProps {
  source: CategoryView;
  candidates: readonly CategoryView[];
  onClose: () => void;
}

export function MergeCategoryDialog({ source, candidates, onClose }: MergeCategoryDialogProps) {
  const { t } = useTranslation();
  const book = useActiveBook();
  const refresh = useRefreshData();
  const toast = useToast();
  const [target, setTarget] = useState<number | null>(null);
  // Labelled against the whole active list, so that a subcategory keeps its parent's name even when the parent is the source.
  const options = categoryOptions(candidates).filter((option) => option.value !== source.id);
  const merge = useMutation<number, CommandErrorReply, number>({
    mutationFn: (intoId) => ledgerApiB.mergeCategory(book.id, source.id, intoId),
    onSuccess: async (moved) => {
      await refresh();
      toast(t("categoriesTab.merged", { n: formatCount(moved) }));
      onClose();
    },
  });
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent closeLabel={t("common.close")}>
        <DialogHeader>
          <DialogTitle>{t("categoriesTab.mergeTitle", { name: source.name })}</DialogTitle>
          <DialogDescription>{t("categoriesTab.mergeText", { name: source.name, n: formatCount(source.entryCount) })}</DialogDescription>
        </DialogHeader>
        <Field id="merge-target" label={t("categoriesTab.mergeTarget")}>
          <SelectBox id="merge-target" value={target} onChange={setTarget} options={options} emptyLabel={t("categoriesTab.mergeEmpty")} />
        </Field>
        {merge.error && (
          <Notice tone="danger" title={t("common.actionFailed")}>
            {errorText(t, merge.error)}
          </Notice>
        )}
        <DialogFooter>
          <Button variant="outline" className="min-h-11" onClick={onClose}>
            {t("common.cancel")}
          </Button>
          <Button className="min-h-11" disabled={target === null || merge.isPending} onClick={() => target !== null && merge.mutate(target)}>
            {t("categoriesTab.merge")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
