// The security tab: the application-lock card comes first.
import { AppLockCard } from "./AppLockCard";
import { DataCheckCard } from "./DataCheckCard";
import { PeriodLockCard } from "./PeriodLockCard";

export function SecurityTab() {
  return (
    <div className="flex flex-col gap-6">
      <AppLockCard />
      <PeriodLockCard />
      <DataCheckCard />
    </div>
  );
}
