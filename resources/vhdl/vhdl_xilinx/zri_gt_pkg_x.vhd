-- The transceiver constants of the debug core, filled by the IP generation
-- from the link settings and the transceiver model of the FPGA.
library ieee;
use ieee.std_logic_1164.all;

package zri_gt_pkg is
    -- Free-running clock of the transceiver initialisation: the reference
    -- clock divided by c_CLK_DIV_RATIO x c_REFCLK_DIV_RATIO.
    constant c_CLK_DIV_RATIO       : natural := <ClkDivRatio>;
    constant c_REFCLK_DIV_RATIO    : natural := <RefClkDivRatio>;
    constant c_USE_SHARED_PLL      : natural := <UseSharedPll>;
    constant c_INCLUDE_SHARED_PLL  : natural := <IncludeSharedPll>;
    constant c_SHARED_PLL_RESET    : natural := <SharedPllReset>;
    constant c_SHARED_PLL_INDEX    : natural := <SharedPllIndex>;
    -- MHz, for simulation only.
    constant c_SIM_GTREFCLK_MHZ    : real := <SimGtRefClk>;
    constant c_REFCLK_SEL          : std_logic_vector(2 downto 0) := <RefClkSel>;
    constant c_KEEP_GT_WIDTH       : natural := <KeepGtWidth>;
    constant c_RX_LINK_INDEX       : natural := <RxLinkIndex>;
    constant c_TXDIFFCTRL_WIDTH    : natural := <c_TXDIFFCTRL_WIDTH>;
    constant c_TXDIFFCTRL_0        : std_logic_vector(c_TXDIFFCTRL_WIDTH - 1 downto 0) := <c_TXDIFFCTRL_0>;
    constant c_TXDIFFCTRL_1        : std_logic_vector(c_TXDIFFCTRL_WIDTH - 1 downto 0) := <c_TXDIFFCTRL_1>;
    constant c_TXDIFFCTRL_2        : std_logic_vector(c_TXDIFFCTRL_WIDTH - 1 downto 0) := <c_TXDIFFCTRL_2>;
    constant c_TXDIFFCTRL_3        : std_logic_vector(c_TXDIFFCTRL_WIDTH - 1 downto 0) := <c_TXDIFFCTRL_3>;
    -- Gb/s.
    constant c_RX_LINK_RATE        : real := <RxLinkRate>;
    constant c_USE_POWER_GOOD      : natural := <UsePowerGood>;
    constant c_TXUSRCLK_DIV_RATIO  : natural := <TxUsrClkDivRatio>;
    constant c_TXUSRCLK_GATED      : natural := <TxUsrClkGated>;
    -- ns.
    constant c_TXOUTCLK_PERIOD     : real := <TxOutClkPeriod>;
    constant c_RXUSRCLK_DIV_RATIO  : natural := <RxUsrClkDivRatio>;
    constant c_RXUSRCLK_GATED      : natural := <RxUsrClkGated>;
    constant c_RXOUTCLK_PERIOD     : real := <RxOutClkPeriod>;
end package zri_gt_pkg;
