--------------------------------------------------------------------------------
-- <InstanceName>_core_wrapper: the debug core of instance <InstanceName> for
-- Versal parts, the top level of the synthesised core. Its transceiver
-- interface meets <InstanceName>_gt_wrapper in the IP's wrapper. Generated
-- from versal/zri_core_wrapper_x.vhd. The I2C pins SCL and SDA are always
-- there; without the I2C downstream link they are not used.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;

library work;
use work.zri_pkg.all;
use work.zri_cfg_pkg.all;
use work.zri_cfg_math_pkg.all;

entity <InstanceName>_core_wrapper is
   generic (
      g_WITH_DIAGNOSTIC      : natural := 0;
      g_WITH_ERROR_GENERATOR : natural := 0
   );
   port (
<TriggerAndDataEntity>
<CrossTriggerEntity>
      SCL                  : in    std_logic := '1';
      SDA                  : inout std_logic := 'Z';
      gt_reset_out         : out   std_logic;
      gt_reset_rx_out      : out   std_logic;
      gt_reset_tx_out      : out   std_logic;
      gt_rate_sel_out      : out   std_logic_vector(3 downto 0);
      gt_txdata_out        : out   std_logic_vector(c_LANES * c_GT_DATA_WIDTH - 1 downto 0);
      gt_txdiffctrl_out    : out   std_logic_vector(c_LANES * c_TXDIFFCTRL_BITS - 1 downto 0);
      gt_rxpd_out          : out   std_logic_vector(2 * c_LANES - 1 downto 0);
      gt_rxpolarity_out    : out   std_logic_vector(c_LANES - 1 downto 0);
      gt_refclk_in         : in    std_logic;
      gt_initclk_in        : in    std_logic;
      gt_txusrclk_in       : in    std_logic;
      gt_txresetdone_in    : in    std_logic;
      gt_rxusrclk_in       : in    std_logic;
      gt_rxresetdone_in    : in    std_logic;
      gt_rxdata_in         : in    std_logic_vector(c_GT_RX_DATA_WIDTH - 1 downto 0);
      gt_txdiffctrl_in     : in    std_logic_vector(c_LANES * c_TXDIFFCTRL_BITS - 1 downto 0) := (others => '0');
      gt_txdiffctrl_ovrd   : in    std_logic := '0'
   );
<BufferAttributes>
<CrossTriggerTimeClkBufferType>
end entity <InstanceName>_core_wrapper;

architecture rtl of <InstanceName>_core_wrapper is
   -- The user's ports of every capture unit, joined to the core's arrays by
   -- the generated connections below: per unit its groups at its own widths.
   signal cu_Clk          : std_logic_vector(c_MAX_CU - 1 downto 0) := (others => '0');
   signal cu_UserEventEn  : std_logic_vector(c_MAX_CU - 1 downto 0) := (others => '0');
   signal cu_UserEventIn  : std_logic_vector(c_MAX_CU - 1 downto 0) := (others => '0');
   signal cu_EventOut     : std_logic_vector(c_MAX_CU - 1 downto 0);
   signal cu_Trig         : t_cu_trig;
   signal cu_Data         : t_cu_data;
   signal cu0_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(0) - 1)(c_TRIGGER_PORT_WIDTH(0) - 1 downto 0) := (others => (others => '0'));
   signal cu0_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(0) - 1)(c_DATA_PORT_WIDTH(0) - 1 downto 0) := (others => (others => '0'));
   signal cu1_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(1) - 1)(c_TRIGGER_PORT_WIDTH(1) - 1 downto 0) := (others => (others => '0'));
   signal cu1_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(1) - 1)(c_DATA_PORT_WIDTH(1) - 1 downto 0) := (others => (others => '0'));
   signal cu2_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(2) - 1)(c_TRIGGER_PORT_WIDTH(2) - 1 downto 0) := (others => (others => '0'));
   signal cu2_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(2) - 1)(c_DATA_PORT_WIDTH(2) - 1 downto 0) := (others => (others => '0'));
   signal cu3_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(3) - 1)(c_TRIGGER_PORT_WIDTH(3) - 1 downto 0) := (others => (others => '0'));
   signal cu3_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(3) - 1)(c_DATA_PORT_WIDTH(3) - 1 downto 0) := (others => (others => '0'));
   signal cu4_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(4) - 1)(c_TRIGGER_PORT_WIDTH(4) - 1 downto 0) := (others => (others => '0'));
   signal cu4_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(4) - 1)(c_DATA_PORT_WIDTH(4) - 1 downto 0) := (others => (others => '0'));
   signal cu5_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(5) - 1)(c_TRIGGER_PORT_WIDTH(5) - 1 downto 0) := (others => (others => '0'));
   signal cu5_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(5) - 1)(c_DATA_PORT_WIDTH(5) - 1 downto 0) := (others => (others => '0'));
   signal cu6_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(6) - 1)(c_TRIGGER_PORT_WIDTH(6) - 1 downto 0) := (others => (others => '0'));
   signal cu6_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(6) - 1)(c_DATA_PORT_WIDTH(6) - 1 downto 0) := (others => (others => '0'));
   signal cu7_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(7) - 1)(c_TRIGGER_PORT_WIDTH(7) - 1 downto 0) := (others => (others => '0'));
   signal cu7_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(7) - 1)(c_DATA_PORT_WIDTH(7) - 1 downto 0) := (others => (others => '0'));
   signal cu8_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(8) - 1)(c_TRIGGER_PORT_WIDTH(8) - 1 downto 0) := (others => (others => '0'));
   signal cu8_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(8) - 1)(c_DATA_PORT_WIDTH(8) - 1 downto 0) := (others => (others => '0'));
   signal cu9_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(9) - 1)(c_TRIGGER_PORT_WIDTH(9) - 1 downto 0) := (others => (others => '0'));
   signal cu9_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(9) - 1)(c_DATA_PORT_WIDTH(9) - 1 downto 0) := (others => (others => '0'));
   signal cu10_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(10) - 1)(c_TRIGGER_PORT_WIDTH(10) - 1 downto 0) := (others => (others => '0'));
   signal cu10_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(10) - 1)(c_DATA_PORT_WIDTH(10) - 1 downto 0) := (others => (others => '0'));
   signal cu11_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(11) - 1)(c_TRIGGER_PORT_WIDTH(11) - 1 downto 0) := (others => (others => '0'));
   signal cu11_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(11) - 1)(c_DATA_PORT_WIDTH(11) - 1 downto 0) := (others => (others => '0'));
   signal cu12_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(12) - 1)(c_TRIGGER_PORT_WIDTH(12) - 1 downto 0) := (others => (others => '0'));
   signal cu12_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(12) - 1)(c_DATA_PORT_WIDTH(12) - 1 downto 0) := (others => (others => '0'));
   signal cu13_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(13) - 1)(c_TRIGGER_PORT_WIDTH(13) - 1 downto 0) := (others => (others => '0'));
   signal cu13_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(13) - 1)(c_DATA_PORT_WIDTH(13) - 1 downto 0) := (others => (others => '0'));
   signal cu14_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(14) - 1)(c_TRIGGER_PORT_WIDTH(14) - 1 downto 0) := (others => (others => '0'));
   signal cu14_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(14) - 1)(c_DATA_PORT_WIDTH(14) - 1 downto 0) := (others => (others => '0'));
   signal cu15_Trig : t_slv_array(0 to c_NR_OF_DATA_SETS(15) - 1)(c_TRIGGER_PORT_WIDTH(15) - 1 downto 0) := (others => (others => '0'));
   signal cu15_Data : t_slv_array(0 to c_NR_OF_DATA_SETS(15) - 1)(c_DATA_PORT_WIDTH(15) - 1 downto 0) := (others => (others => '0'));

   -- Cross-triggering between cores (driven by the generated connections
   -- when the time reference enters through the ports).
   signal timeClk         : std_logic := '0';
   signal timeValue       : std_logic_vector(31 downto 0) := (others => '0');
   signal crossTrig_i     : std_logic := '0';
   signal crossTrig_o     : std_logic;
   signal clkDisable_i    : std_logic := '0';
   attribute clock_buffer_type of cu_Clk : signal is "NONE";
begin

<Connections>
<CrossTriggerConnections>

   cu_Trig(0) <= to_trig_groups(cu0_Trig);
   cu_Data(0) <= to_data_groups(cu0_Data);
   cu_Trig(1) <= to_trig_groups(cu1_Trig);
   cu_Data(1) <= to_data_groups(cu1_Data);
   cu_Trig(2) <= to_trig_groups(cu2_Trig);
   cu_Data(2) <= to_data_groups(cu2_Data);
   cu_Trig(3) <= to_trig_groups(cu3_Trig);
   cu_Data(3) <= to_data_groups(cu3_Data);
   cu_Trig(4) <= to_trig_groups(cu4_Trig);
   cu_Data(4) <= to_data_groups(cu4_Data);
   cu_Trig(5) <= to_trig_groups(cu5_Trig);
   cu_Data(5) <= to_data_groups(cu5_Data);
   cu_Trig(6) <= to_trig_groups(cu6_Trig);
   cu_Data(6) <= to_data_groups(cu6_Data);
   cu_Trig(7) <= to_trig_groups(cu7_Trig);
   cu_Data(7) <= to_data_groups(cu7_Data);
   cu_Trig(8) <= to_trig_groups(cu8_Trig);
   cu_Data(8) <= to_data_groups(cu8_Data);
   cu_Trig(9) <= to_trig_groups(cu9_Trig);
   cu_Data(9) <= to_data_groups(cu9_Data);
   cu_Trig(10) <= to_trig_groups(cu10_Trig);
   cu_Data(10) <= to_data_groups(cu10_Data);
   cu_Trig(11) <= to_trig_groups(cu11_Trig);
   cu_Data(11) <= to_data_groups(cu11_Data);
   cu_Trig(12) <= to_trig_groups(cu12_Trig);
   cu_Data(12) <= to_data_groups(cu12_Data);
   cu_Trig(13) <= to_trig_groups(cu13_Trig);
   cu_Data(13) <= to_data_groups(cu13_Data);
   cu_Trig(14) <= to_trig_groups(cu14_Trig);
   cu_Data(14) <= to_data_groups(cu14_Data);
   cu_Trig(15) <= to_trig_groups(cu15_Trig);
   cu_Data(15) <= to_data_groups(cu15_Data);

   u_core : entity work.zri_core
      generic map (
         g_WITH_DIAGNOSTIC      => g_WITH_DIAGNOSTIC,
         g_WITH_ERROR_GENERATOR => g_WITH_ERROR_GENERATOR
      )
      port map (
         cu_Clk             => cu_Clk,
         cu_Trig            => cu_Trig,
         cu_Data            => cu_Data,
         cu_UserEventEn     => cu_UserEventEn,
         cu_UserEventIn     => cu_UserEventIn,
         cu_EventOut        => cu_EventOut,
         timeClk            => timeClk,
         timeValue          => timeValue,
         crossTrig_i        => crossTrig_i,
         crossTrig_o        => crossTrig_o,
         clkDisable_i       => clkDisable_i,
         SCL                => SCL,
         SDA                => SDA,
         gt_reset_out       => gt_reset_out,
         gt_reset_rx_out    => gt_reset_rx_out,
         gt_reset_tx_out    => gt_reset_tx_out,
         gt_rate_sel_out    => gt_rate_sel_out,
         gt_txdata_out      => gt_txdata_out,
         gt_txdiffctrl_out  => gt_txdiffctrl_out,
         gt_rxpd_out        => gt_rxpd_out,
         gt_rxpolarity_out  => gt_rxpolarity_out,
         gt_refclk_in       => gt_refclk_in,
         gt_initclk_in      => gt_initclk_in,
         gt_txusrclk_in     => gt_txusrclk_in,
         gt_txresetdone_in  => gt_txresetdone_in,
         gt_rxusrclk_in     => gt_rxusrclk_in,
         gt_rxresetdone_in  => gt_rxresetdone_in,
         gt_rxdata_in       => gt_rxdata_in,
         gt_txdiffctrl_in   => gt_txdiffctrl_in,
         gt_txdiffctrl_ovrd => gt_txdiffctrl_ovrd
      );

end architecture rtl;
