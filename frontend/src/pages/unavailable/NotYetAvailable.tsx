// Stands in for a screen that this version does not have yet, inside the main layout.
import { Construction } from "lucide-react";
import { useTranslation } from "react-i18next";
import { EmptyState } from "../../components/EmptyState";

export function NotYetAvailable() {
  const { t } = useTranslation();
  return <EmptyState icon={Construction} title={t("app.notYetAvailable")} description={t("app.notYetAvailableText")} />;
}
