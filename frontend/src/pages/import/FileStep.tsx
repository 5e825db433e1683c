// The wizard's first step: picking the file to import, the ready-made template workbooks, and the past imports.
import { useMutation } from "@tanstack/react-query";
import { FileUp } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { importApi, TEMPLATE_KINDS, type PickedImportFile, type TemplateKind } from "../../bridge/api_import";
import type { CommandErrorReply } from "../../bridge/errors";
import { Button } from "../../components/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/Card";
import { Field } from "../../components/Field";
import { Notice } from "../../components/Notice";
import { SelectBox } from "../../components/SelectBox";
import { useToast } from "../../components/Toast";
import { errorText } from "../../i18n/errorText";
import { PastImports } from "./PastImports";

const TEMPLATE_LABEL_KEYS: Record<TemplateKind, string> = {
  general: "import.templateGeneral",
  personal: "import.templatePersonal",
  farmer: "import.templateFarmer",
  business: "import.templateBusiness",
  ecommerce: "import.templateEcommerce",
  freelancer: "import.templateFreelancer",
};

export function FileStep({ bookId, onPicked }: { bookId: number; onPicked: (file: PickedImportFile) => void }) {
  const { t } = useTranslation();
  const toast = useToast();
  const [template, setTemplate] = useState<TemplateKind>("general");

  const pick = useMutation<PickedImportFile | null, CommandErrorReply>({
    mutationFn: () => importApi.pickImportFile(bookId, t("import.pickTitle"), t("import.pickFilter")),
    onSuccess: (file) => {
      if (file) onPicked(file);
    },
  });
  const download = useMutation<string | null, CommandErrorReply, boolean>({
    mutationFn: (withSamples) => importApi.saveImportTemplate(template, withSamples, t("import.templateSaveTitle")),
    onSuccess: (path) => {
      if (path !== null) toast(t("reports.saved", { path }));
    },
  });
  const failure = pick.error ?? download.error;

  return (
    <div className="flex flex-col gap-6">
      <Card>
        <CardContent className="flex flex-col items-start gap-4">
          <p>{t("import.intro")}</p>
          <Button size="lg" className="min-h-12 px-8 text-base" disabled={pick.isPending} onClick={() => pick.mutate()}>
            <FileUp aria-hidden="true" />
            {t("import.pickFile")}
          </Button>
          <p className="text-sm text-muted-foreground">{t("import.pickHint")}</p>
          {failure && (
            <Notice tone="danger" title={t("import.readFailed")} className="self-stretch">
              {errorText(t, failure)}
            </Notice>
          )}
        </CardContent>
      </Card>

      <Card>
        <CardHeader>
          <CardTitle>{t("import.templatesTitle")}</CardTitle>
          <CardDescription>{t("import.templatesHint")}</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-4 sm:flex-row sm:items-end">
          <div className="sm:w-72">
            <Field id="import-template" label={t("import.templateKind")}>
              <SelectBox
                id="import-template"
                value={template}
                onChange={(kind) => setTemplate(kind ?? "general")}
                options={TEMPLATE_KINDS.map((kind) => ({ value: kind, label: t(TEMPLATE_LABEL_KEYS[kind]) }))}
              />
            </Field>
          </div>
          <div className="flex flex-wrap gap-2">
            <Button variant="outline" className="min-h-11" disabled={download.isPending} onClick={() => download.mutate(false)}>
              {t("import.templateEmpty")}
            </Button>
            <Button variant="outline" className="min-h-11" disabled={download.isPending} onClick={() => download.mutate(true)}>
              {t("import.templateSample")}
            </Button>
          </div>
        </CardContent>
      </Card>

      <PastImports bookId={bookId} />
    </div>
  );
}
